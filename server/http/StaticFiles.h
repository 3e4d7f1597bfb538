// The files of one folder (the browser build of the game), served beside the
// card endpoints so that the page and its requests share one origin.
//
// Only the folder's own regular files are served: a request path that
// climbs out of it (`..`, encoded or not), names a hidden file or folder, or
// resolves through a symbolic link to anything outside it is answered 404,
// like a missing file. "/" and any path ending in "/" mean that folder's
// index.html.
//
// Every file is read (and, when it is text or code, gzip-compressed) once and
// kept in memory, with its brotli form when the build wrote one beside it
// (FILE.br, sent to a client that takes br, as a static server sends a
// precompressed file); a request only checks the file's identity on disk, so a
// new build written into the folder is picked up by the next request for it
// without a restart. Safe to use from many threads at once.
//
// Caching: a file whose name carries its content's hash ("page.<hex>.js",
// the hex a prefix of at least 8 digits of its SHA-256, as
// scripts/build-web.sh names a build's files) is served as immutable for a
// year; every other file (the page itself) as no-cache, revalidated with its
// ETag. Every answer carries a Date.
#pragma once

#include "base/Result.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server::http {

struct StaticRequest {
    std::string_view method;  // "GET" or "HEAD"
    std::string_view target;  // as sent, with any query string
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
    std::string_view acceptEncoding;
};

struct StaticAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length excluded
    // What a GET sends; kept alive by the answer while it is written.
    std::shared_ptr<const std::string> body;
    // The length the headers announce: the body's, also for a HEAD that
    // sends none.
    std::size_t contentLength = 0;
    bool sendBody = true;
};

// The first of `files` that lies inside `webRoot`, or whose folder does (so
// that a database's side files, which come and go, count before they exist);
// none when the web root holds none of them.
std::optional<std::filesystem::path> FileInsideWebRoot(const std::filesystem::path& webRoot,
                                                       const std::vector<std::filesystem::path>& files);

class StaticFiles {
public:
    // Reads every servable file of the folder once; fails when it is not a
    // readable folder. A file named one of hiddenNames is never served,
    // wherever it lies (the server's own key, certificate and database).
    static base::Result<std::unique_ptr<StaticFiles>> Open(const std::filesystem::path& root,
                                                           std::vector<std::string> hiddenNames = {});

    StaticAnswer Answer(const StaticRequest& request) const;

    // The content type by file name: "application/wasm" for "x.wasm".
    static std::string_view ContentTypeOf(std::string_view fileName);

    // How many files are held in memory; for the start-up line.
    std::size_t CachedFiles() const;

private:
    struct Entry;
    StaticFiles(std::filesystem::path canonicalRoot, std::vector<std::string> hiddenNames);

    // The real path of the file the request path names, or none.
    std::optional<std::filesystem::path> Resolve(std::string_view requestPath) const;
    std::shared_ptr<const Entry> Load(const std::filesystem::path& realPath) const;

    std::filesystem::path root;
    std::vector<std::string> hiddenNames;
    mutable std::mutex mutex;
    mutable std::unordered_map<std::string, std::shared_ptr<const Entry>> entries;
};

}  // namespace server::http
