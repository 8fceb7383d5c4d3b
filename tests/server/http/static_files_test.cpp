// The web game's folder as the server serves it: only regular files under it, whatever the
// request's path tries; the right types; the compressed copy the client takes; tags that make
// a revalidation a 304; and a file changed on disk seen at the next request.
#include "server/http/static_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "support/child_process.h"

namespace {

using server::HttpRequest;
using server::HttpResponse;
using server::StaticFiles;
using testing_support::TempDir;

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// content is on disk before the caller's next step.
void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Sets a file's modification time `seconds` from now.
void touch(const std::string& path, int seconds) {
    // utimensat takes the access time first and the modification time second; both are set to the
    // same moment.
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Keeps the whole target and derives the path from it: "/?v=2" gives "/". Without a '?' find
// returns npos, and substr then takes the whole target.
HttpRequest get(std::string target, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpRequest r;
    r.method = "GET";
    r.target = std::move(target);
    r.path = r.target.substr(0, r.target.find('?'));
    r.peer = "127.0.0.1";
    r.headers = std::move(headers);
    return r;
}

// A built web game beside a file that must never be served, and symlinks both ways.
struct WebFolder {
    // Must stay the first member: dir is built from its path, and members are initialised in the
    // order they are declared.
    TempDir top;
    std::string dir = top.path() + "/dist";
    std::unique_ptr<StaticFiles> files;

    WebFolder() {
        ::mkdir(dir.c_str(), 0755);
        ::mkdir((dir + "/sub").c_str(), 0755);
        // The word "outside" marks content from beyond the folder. The file under elsewhere holds
        // it too, so a test can search any refused answer for that one word.
        write(top.path() + "/secret.txt", "outside");
        ::mkdir((top.path() + "/elsewhere").c_str(), 0755);
        write(top.path() + "/elsewhere/x.js", "outside too");
        write(dir + "/index.html", "<!doctype html>page");
        write(dir + "/arena.js", "js as built");
        write(dir + "/arena.wasm", "wasm as built");
        // The copies are written after arena.wasm, since a copy older than its file is not sent.
        // Each has its own text, so a body shows which of the three files was read.
        write(dir + "/arena.wasm.gz", "wasm in gzip");
        write(dir + "/arena.wasm.br", "wasm in brotli");
        write(dir + "/favicon.svg", "<svg/>");
        write(dir + "/sub/notes.txt", "notes");
        // A file that does exist, so a 404 for it comes from its name and not from its absence.
        write(dir + "/.hidden", "hidden");
        ::symlink((dir + "/arena.js").c_str(), (dir + "/alias.js").c_str());
        ::symlink((top.path() + "/secret.txt").c_str(), (dir + "/out.txt").c_str());
        ::symlink((top.path() + "/elsewhere").c_str(), (dir + "/away").c_str());
        ::symlink("../secret.txt", (dir + "/relative.txt").c_str());
        std::string error;
        // open gives null on failure. ASSERT cannot be used in a constructor, so each test that
        // makes a WebFolder checks files before using it.
        files = StaticFiles::open(dir, error);
    }
};

// servablePath works on the text alone and needs no folder: it gives a name relative to the root,
// or nothing. Escapes are decoded before the segments are judged, so "%2e%2e" is refused like
// "..". An encoded slash is refused even where the result would name a real file, as in
// "/sub%2fnotes.txt", and so is a ".." that would stay inside, as in "/sub/../arena.js".
TEST(StaticFiles, OnlyAPathOfPlainSegmentsNamesAFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "index.html"},
        {"/?v=2", "index.html"},
        {"/arena.wasm", "arena.wasm"},
        {"/arena.wasm?x=../../etc", "arena.wasm"},
        {"/sub/notes.txt", "sub/notes.txt"},
        {"/a%20b.txt", "a b.txt"},
        {"/../README.md", nullptr},
        {"/%2e%2e/README.md", nullptr},
        {"/%2E%2E/README.md", nullptr},
        {"/sub/../arena.js", nullptr},
        {"/sub/%2e%2e/arena.js", nullptr},
        {"/.%2e/README.md", nullptr},
        {"/..%2fREADME.md", nullptr},
        {"/..%2FREADME.md", nullptr},
        {"/sub%2fnotes.txt", nullptr},
        {"/..%5cREADME.md", nullptr},
        {"/..\\README.md", nullptr},
        {"/arena.js%00.txt", nullptr},
        {"/./arena.js", nullptr},
        {"//arena.js", nullptr},
        {"/sub/", nullptr},
        {"/.hidden", nullptr},
        {"/sub/.git/config", nullptr},
        {"/%zz", nullptr},
        {"", nullptr},
        {"arena.js", nullptr},
        {"http://elsewhere/arena.js", nullptr},
    };
    for (const auto& [target, expected] : cases) {
        const auto got = server::servablePath(target);
        // A null expectation means the target must be refused. value_or turns an unexpected
        // refusal into a readable mismatch instead of reading an empty optional.
        if (expected) {
            EXPECT_EQ(got.value_or("(refused)"), expected) << target;
        } else {
            // The message is built only when the check fails, which is when got holds a value, so
            // reading it there is valid.
            EXPECT_FALSE(got) << target << " gave " << *got;
        }
    }
}

// Here the disk has its say as well: a link is judged by where it leads, so alias.js is served
// while out.txt and away/x.js, whose names are plain, are not.
TEST(StaticFiles, ServesFilesUnderTheFolderAndNothingElse) {
    WebFolder web;
    ASSERT_TRUE(web.files);
    const std::tuple<const char*, int, const char*> cases[] = {
        {"/", 200, "<!doctype html>page"},
        {"/index.html", 200, "<!doctype html>page"},
        {"/arena.js", 200, "js as built"},
        {"/sub/notes.txt", 200, "notes"},
        {"/alias.js", 200, "js as built"}, // a symlink inside the folder to a file in it
        {"/out.txt", 404, nullptr},        // a symlink out of it
        {"/relative.txt", 404, nullptr},   // the same, relative
        {"/away/x.js", 404, nullptr},      // through a symlinked folder outside
        {"/../secret.txt", 404, nullptr},
        {"/%2e%2e/secret.txt", 404, nullptr},
        {"/sub/..%2f..%2fsecret.txt", 404, nullptr},
        {"/sub", 404, nullptr}, // a folder: no listing
        {"/sub/", 404, nullptr},
        {"/away", 404, nullptr},
        {"/.hidden", 404, nullptr},
        {"/missing.js", 404, nullptr},
    };
    for (const auto& [target, status, body] : cases) {
        const HttpResponse r = web.files->serve(get(target));
        EXPECT_EQ(r.status, status) << target;
        if (body) {
            EXPECT_EQ(r.body, body) << target;
        } else {
            // A refusal may have any body as long as it holds nothing from the files outside.
            EXPECT_EQ(r.body.find("outside"), std::string::npos) << target;
        }
    }
}

// The type follows the extension of the last segment, whatever its case: icon.PNG is a PNG, while
// the dot in "dir.d/file" belongs to the folder and does not count. Unknown or missing extensions
// fall back to plain bytes. Browsers compile WebAssembly as it streams in only when it comes as
// application/wasm.
TEST(StaticFiles, EachFileGoesWithItsType) {
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"arena.js", "text/javascript; charset=utf-8"},
        {"arena.wasm", "application/wasm"},
        {"favicon.svg", "image/svg+xml"},
        {"icon.PNG", "image/png"},
        {"notes.txt", "text/plain; charset=utf-8"},
        {"data.bin", "application/octet-stream"},
        {"no-extension", "application/octet-stream"},
        {"dir.d/file", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) {
        EXPECT_EQ(server::contentTypeOf(name), type) << name;
    }
}

TEST(StaticFiles, TheClientGetsTheCompressedCopyItTakesAndTagsTellThemApart) {
    WebFolder web;
    ASSERT_TRUE(web.files);
    // Accepted encodings, the body expected and its Content-Encoding. Brotli wins over gzip
    // although the client lists it last, and q=0 rules it out even though the copy is there.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "wasm as built", ""},
        {"gzip", "wasm in gzip", "gzip"},
        {"gzip, deflate, br", "wasm in brotli", "br"},
        {"br;q=0, gzip", "wasm in gzip", "gzip"},
    };
    std::set<std::string> tags;
    for (const auto& [accept, body, encoding] : cases) {
        const HttpResponse r = web.files->serve(get("/arena.wasm", {{"Accept-Encoding", accept}}));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, body) << accept;
        EXPECT_EQ(r.contentType, "application/wasm") << "the type of the file, not of the copy";
        EXPECT_EQ(r.header("Content-Encoding"), encoding) << accept;
        // Expected on the uncompressed answer too: a shared cache must know that the same URL has
        // other forms for other clients.
        EXPECT_EQ(r.header("Vary"), "Accept-Encoding");
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
        tags.insert(std::string(r.header("ETag")));
    }
    // Four requests but three tags: gzip is sent twice, and the same bytes must give the same tag
    // both times.
    EXPECT_EQ(tags.size(), 3u) << "one tag per representation";
    // A file with no copies: the file itself, whatever the client takes.
    const HttpResponse js = web.files->serve(get("/arena.js", {{"Accept-Encoding", "gzip, br"}}));
    EXPECT_EQ(js.body, "js as built");
    EXPECT_EQ(js.header("Content-Encoding"), "");
}

TEST(StaticFiles, ARevalidationOfWhatTheClientHasIsA304) {
    WebFolder web;
    ASSERT_TRUE(web.files);
    const HttpResponse first = web.files->serve(get("/arena.js"));
    const std::string tag(first.header("ETag"));
    // The tag opens with a quote, so it is a strong one, without the W/ prefix.
    ASSERT_EQ(tag.front(), '"');
    // A match is found with a weak prefix, inside a list and for "*". The sixth case drops the
    // last character inside the quotes, as "abc" would become "ab", so a tag that merely begins
    // alike must not match. An empty header is no condition at all.
    const std::pair<std::string, int> cases[] = {
        {tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
        {"*", 304}, {"\"other\"", 200}, {tag.substr(0, tag.size() - 2) + "\"", 200},
        {"", 200},
    };
    for (const auto& [ifNoneMatch, status] : cases) {
        const HttpResponse r = web.files->serve(get("/arena.js", {{"If-None-Match", ifNoneMatch}}));
        EXPECT_EQ(r.status, status) << ifNoneMatch;
        if (status == 304) {
            EXPECT_TRUE(r.body.empty());
            EXPECT_EQ(r.header("ETag"), tag);
        }
    }
    // The gzip copy's tag is not the file's: a client that has the file gets the copy.
    const HttpResponse gz = web.files->serve(
        get("/arena.wasm",
            {{"Accept-Encoding", "gzip"},
             {"If-None-Match", std::string(web.files->serve(get("/arena.wasm")).header("ETag"))}}));
    EXPECT_EQ(gz.status, 200);
    EXPECT_EQ(gz.body, "wasm in gzip");
}

TEST(StaticFiles, ACopyOlderThanItsFileIsNotSentAndAChangedFileIsSeenAtOnce) {
    WebFolder web;
    ASSERT_TRUE(web.files);
    const auto wasm = [&](const char* accept) {
        return web.files->serve(get("/arena.wasm", {{"Accept-Encoding", accept}}));
    };
    // Copied into a string because the response it comes from is gone at the end of the statement.
    const std::string before(wasm("").header("ETag"));
    EXPECT_EQ(wasm("gzip").body, "wasm in gzip");
    // A new build of the file whose copies were not made again.
    write(web.dir + "/arena.wasm", "wasm of the next build");
    // Ten seconds ahead puts the file clearly past both copies, however coarse the file system's
    // timestamps are.
    touch(web.dir + "/arena.wasm", 10);
    const HttpResponse stale = wasm("gzip, br");
    EXPECT_EQ(stale.body, "wasm of the next build");
    EXPECT_EQ(stale.header("Content-Encoding"), "");
    EXPECT_NE(stale.header("ETag"), before);
    // The copy made again: it goes once more.
    write(web.dir + "/arena.wasm.gz", "next build in gzip");
    // Counted from a later now than the file's own ten seconds, so the gzip copy is no longer the
    // older one. The brotli copy stays stale, which is why just gzip is asked for next.
    touch(web.dir + "/arena.wasm.gz", 10);
    EXPECT_EQ(wasm("gzip").body, "next build in gzip");
    // A file removed is a 404 from then on.
    ::unlink((web.dir + "/arena.js").c_str());
    EXPECT_EQ(web.files->serve(get("/arena.js")).status, 404);
}

TEST(StaticFiles, AFolderThatIsNotThereCannotBeServed) {
    TempDir top;
    std::string error;
    EXPECT_FALSE(StaticFiles::open(top.path() + "/none", error));
    EXPECT_NE(error.find("/none"), std::string::npos) << error;
    // A path that exists but is a regular file is refused as well.
    write(top.path() + "/file", "x");
    EXPECT_FALSE(StaticFiles::open(top.path() + "/file", error));
}

} // namespace
