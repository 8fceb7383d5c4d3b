/*
 * Maps a request target to a file below one folder and answers with its bytes, or with those of a
 * compressed copy beside it. serve() checks the target as text, then load() checks where the path
 * really leads on disk and returns the cached content if the file's identity is unchanged. Cached
 * files are shared, read-only objects, so an answer being built keeps its file alive while another
 * thread replaces the entry. load() takes the mutex itself, so it must be called without holding
 * it.
 */
#include "server/http/static_files.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "server/http/content_encoding.h"
#include "server/http/entity_tag.h"
#include "server/http/query.h"

namespace server {

namespace {

// What tells a file's content apart from its earlier versions without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    // Seconds and nanoseconds joined in one number, which also lets serve() compare ages.
    long long modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Resolves symlinks and dot segments; nullopt when the path does not exist or cannot be resolved.
// The C library allocates the result, so it is freed here after copying.
std::optional<std::string> realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        return std::nullopt;
    }
    std::string out(real);
    std::free(real);
    return out;
}

bool containsEscape(std::string_view path, std::string_view escape) {
    for (std::size_t i = 0; i + escape.size() <= path.size(); ++i) {
        if (sameIgnoringCase(path.substr(i, escape.size()), escape)) {
            return true;
        }
    }
    return false;
}

} // namespace

struct StaticFiles::File {
    FileIdentity identity;
    std::string content;
    std::string hash; // of the content, hex
};

// Works on the text alone, without touching the disk: "/js/a.js?v=2" gives "js/a.js". The query is
// cut before decoding, so an encoded "?" stays part of the name.
std::optional<std::string> servablePath(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    // An encoded separator would make one segment look like two after decoding.
    if (containsEscape(path, "%2f") || containsEscape(path, "%5c") || containsEscape(path, "%00")) {
        return std::nullopt;
    }
    // In a path "+" is an ordinary character, hence the false.
    const auto decoded = decodeComponent(path, false);
    if (!decoded || decoded->find('\0') != std::string::npos ||
        decoded->find('\\') != std::string::npos) {
        return std::nullopt;
    }
    if (*decoded == "/") {
        return "index.html";
    }
    const std::string relative = decoded->substr(1);
    std::size_t start = 0;
    // Walks the segments between slashes: "a//b" fails on the empty one in the middle, and "a/" on
    // the empty one after the last slash.
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view segment = std::string_view(relative).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty (a "//" or a trailing "/": a folder), ".", ".." and hidden names.
        if (segment.empty() || segment.front() == '.') {
            return std::nullopt;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return relative;
}

std::string_view contentTypeOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".gz", "application/gzip"},
        {".webmanifest", "application/manifest+json"},
    }};
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    // A dot counts only in the last segment, so "v1.2/readme" has no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        // Only the last extension is used: "a.js.gz" is looked up as ".gz".
        const std::string_view extension = name.substr(dot);
        for (const auto& [ext, type] : kTypes) {
            if (sameIgnoringCase(ext, extension)) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

std::unique_ptr<StaticFiles> StaticFiles::open(const std::string& folder, std::string& error) {
    const auto root = realPath(folder);
    struct stat st {};
    if (!root || ::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no folder " + folder + " to serve the web game from";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<StaticFiles>(new StaticFiles(*root));
}

std::shared_ptr<const StaticFiles::File> StaticFiles::load(const std::string& relative) {
    // The closing slash keeps a sibling out: with the root "/srv/web", the file "/srv/web2/a" does
    // not match "/srv/web/". A root of "/" already ends in one, and doubling it would match no
    // real path.
    const std::string inside = root_ == "/" ? root_ : root_ + "/";
    const auto real = realPath(inside + relative);
    struct stat st {};
    if (!real || real->compare(0, inside.size(), inside) != 0 || ::stat(real->c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        std::lock_guard lock(mutex_);
        // Drops the content kept for a file that has since gone or moved outside the folder.
        files_.erase(relative);
        return nullptr;
    }
    const FileIdentity identity{st.st_dev, st.st_ino, st.st_size,
                                st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(relative);
        if (it != files_.end() && it->second->identity == identity) {
            return it->second;
        }
    }
    // The file is read and hashed outside the lock, so other requests go on meanwhile. Two threads
    // may both read a changed file; the later store replaces the earlier.
    std::ifstream in(*real, std::ios::binary);
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    // The buffer has the size stat gave, so a file that shrank fails the read and one that grew
    // fails the end check.
    if (!in.read(content.data(), st.st_size) || in.peek() != std::char_traits<char>::eof()) {
        return nullptr; // being written just now: not kept, so the next request reads it again
    }
    auto file = std::make_shared<File>(File{identity, std::move(content), {}});
    file->hash = contentDigest(file->content);
    std::lock_guard lock(mutex_);
    files_[relative] = file;
    return file;
}

HttpResponse StaticFiles::serve(const HttpRequest& request) {
    const auto relative = servablePath(request.target);
    const auto file = relative ? load(*relative) : nullptr;
    if (!file) {
        return HttpResponse::text(404, "not found\n");
    }
    // A compressed copy counts only when it is at least as new as the file it was made from.
    const auto copy = [&](ContentEncoding e) {
        // Copies go through load() too, so they get the same folder check and caching. A copy
        // modified at second 9 is ignored for a file modified at second 10.
        auto c = load(*relative + std::string(encodingSuffix(e)));
        return c && c->identity.modifiedNs >= file->identity.modifiedNs ? c : nullptr;
    };
    const auto gzip = copy(ContentEncoding::Gzip);
    const auto brotli = copy(ContentEncoding::Brotli);
    const ContentEncoding encoding =
        chooseEncoding(request.header("Accept-Encoding"), gzip != nullptr, brotli != nullptr);
    const File& sent = encoding == ContentEncoding::Gzip     ? *gzip
                       : encoding == ContentEncoding::Brotli ? *brotli
                                                             : *file;
    // One tag per representation: the compressed copies are other bytes of the same file.
    const std::string etag = "\"" + file->hash + std::string(encodingSuffix(encoding)) + "\"";

    HttpResponse response;
    response.headers.emplace_back("ETag", etag);
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.headers.emplace_back("Vary", "Accept-Encoding");
    // Checked after the encoding is chosen, because the tag depends on it, and after the caching
    // headers are set, so that a 304 carries them.
    if (ifNoneMatchNames(request.header("If-None-Match"), etag)) {
        response.status = 304;
        return response;
    }
    if (encoding != ContentEncoding::Identity) {
        response.headers.emplace_back("Content-Encoding", std::string(encodingName(encoding)));
    }
    // The type comes from the requested name, not the copy's: arena.wasm sent from its gzip copy
    // is still application/wasm, with the compression named in Content-Encoding.
    response.contentType = std::string(contentTypeOf(*relative));
    response.body = sent.content;
    return response;
}

} // namespace server
