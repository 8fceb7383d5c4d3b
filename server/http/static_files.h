// The files of one folder served as they are (the built web game: index.html, arena.js,
// arena.wasm, the page's own files), GET and HEAD, with "/" as index.html.
//
// Only regular files under the folder are served: a path with "..", ".", an empty or hidden
// (dot) segment, a backslash, a NUL, an encoded "/" or "\", a trailing "/", a folder, or a
// file whose real place (symlinks followed) is outside the folder is answered 404, the same as
// a file that is not there, so that nothing outside the folder can be read or even told apart.
//
// Caching: every answer carries an ETag made from the file's content and "Cache-Control:
// no-cache", so a browser revalidates each file at each load and gets a 304 when it has it
// already. arena.js and arena.wasm keep fixed names (the page and the loader name them) and
// must always match each other, so revalidation rather than a lifetime: a new build is seen at
// the next load, never half of it.
//
// Compression: beside a file, the build may leave copies compressed with gzip (NAME.gz) and
// brotli (NAME.br); the client's Accept-Encoding chooses (with "Vary: Accept-Encoding"). A
// copy older than its file is stale and ignored. Files are read once and kept in memory until
// they change on disk (by size, time or inode).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/http_message.h"

namespace server {

class StaticFiles {
public:
    // The folder must exist; false with the reason in `error` otherwise.
    static std::unique_ptr<StaticFiles> open(const std::string& folder, std::string& error);

    // 200 (or 304 for a client that has it), 404 for anything not servable.
    HttpResponse serve(const HttpRequest& request);

    // The folder, as its real path.
    const std::string& folder() const { return root_; }

private:
    struct File;
    explicit StaticFiles(std::string root) : root_(std::move(root)) {}
    // The file at that path below the folder, read now or kept from before; null when it is
    // not a regular file inside the folder.
    std::shared_ptr<const File> load(const std::string& relative);

    std::string root_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const File>> files_;
};

// The path below the folder a request target ("/arena.wasm?v=2", still encoded) names, with
// "/" as "index.html"; nullopt for a target that may not name a file there (see above).
std::optional<std::string> servablePath(std::string_view target);

// The content type of a file by its name's extension.
std::string_view contentTypeOf(std::string_view name);

} // namespace server
