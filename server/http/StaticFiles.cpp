// Static files of the web root; see StaticFiles.h.
#include "server/http/StaticFiles.h"

#include "base/Text.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace server::http {

namespace {

// Anything larger is no part of a web page; refusing it keeps one odd file
// from taking the server's memory.
constexpr std::size_t kMaxFileBytes = 256u << 20;

// What decides whether a cached copy still matches the file on disk. The defaulted comparison
// needs all five fields to agree, so a file replaced by renaming another over it differs by inode,
// and one rewritten at the same size within the same second can still differ by nanoseconds.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::time_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Strips only spaces and tabs, the optional whitespace allowed around HTTP list items. The result
// is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value 0 to 15 of a hex digit in either case, or -1, which DecodePath takes as a malformed
// escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a URL path; none when an escape is malformed.
std::optional<std::string> DecodePath(std::string_view path) {
    // Decodes exactly once: "%2e" becomes ".", while "%252e" becomes the literal text "%2e". A "+"
    // stays a plus, since it means a space only in form data.
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        // Both digits must lie inside the text: in "%2e" at i = 0 the last index read is 2, below
        // the size 3, while "%2" is refused.
        if (i + 2 >= path.size()) return std::nullopt;
        int high = HexDigit(path[i + 1]);
        int low = HexDigit(path[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps past the last of them.
        i += 2;
    }
    return decoded;
}

constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Sun, 06 Nov 1994 08:49:37 GMT", independent of the process's locale.
std::string HttpDate(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    // The finished date takes 29 characters and a terminator. The remainders in the call below
    // keep both table lookups in range.
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday % 7],
                  parts.tm_mday, kMonths[parts.tm_mon % 12], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

// The preferred date form of HTTP; the obsolete forms are not worth reading
// (a client that sends one gets the whole file, which is still correct).
std::optional<std::time_t> ParseHttpDate(std::string_view text) {
    // sscanf needs a terminated string, which a view into a header does not promise.
    std::string copy(Trim(text));
    char day[4] = {};
    char month[4] = {};
    int mday = 0, year = 0, hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // %n stores how many characters were read and is not counted among the seven conversions. It
    // is reached only after "GMT" has matched; otherwise consumed stays 0 and differs from the
    // size. Trailing text also makes the two differ, so the whole value must have the expected
    // form. The weekday is read but not checked against the date.
    if (std::sscanf(copy.c_str(), "%3[A-Za-z], %d %3s %d %d:%d:%d GMT%n", day, &mday, month, &year, &hour,
                    &minute, &second, &consumed) != 7 ||
        static_cast<std::size_t>(consumed) != copy.size()) {
        return std::nullopt;
    }
    int monthIndex = -1;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (std::strcmp(month, kMonths[i]) == 0) monthIndex = static_cast<int>(i);
    }
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (monthIndex < 0 || mday < 1 || mday > 31 || year < 1970 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = monthIndex;
    parts.tm_mday = mday;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the server's own time zone and
    // shift the comparison with the file's time.
    return timegm(&parts);
}

// The content's SHA-256 in lower-case hex.
std::string ContentHash(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hash;
    for (unsigned int i = 0; i < length; ++i) {
        hash += kHex[digest[i] >> 4];
        hash += kHex[digest[i] & 15];
    }
    return hash;
}

// Whether the file name carries the content's hash, "page.3f9a0c17e2b4d681.js":
// the part before the last extension is a prefix of it, at least 8 hex
// digits. Such a file never changes under its name, so a browser may keep it
// for good. A name whose hash does not match (a file edited after the build)
// is treated as any other file.
bool NameCarriesHash(std::string_view fileName, std::string_view hash) {
    std::size_t last = fileName.rfind('.');
    if (last == std::string_view::npos || last == 0) return false;
    std::size_t before = fileName.rfind('.', last - 1);
    if (before == std::string_view::npos) return false;
    std::string_view part = fileName.substr(before + 1, last - before - 1);
    if (part.size() < 8 || part.size() > hash.size()) return false;
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
           hash.substr(0, part.size()) == part;
}

// The whole content as one gzip member; none when zlib fails.
std::optional<std::string> Gzip(const std::string& content) {
    z_stream stream{};
    // 15 + 16: the largest window, with the gzip header and trailer.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // deflateBound gives the worst-case size for these settings, so one deflate call with Z_FINISH
    // can take all the input and end the stream without a loop.
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    // zlib declares the input pointer without const by default, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    // The narrowing loses nothing, because Load refuses content above kMaxFileBytes, which fits in
    // 32 bits.
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes written; total_out has to be read before deflateEnd releases
    // the stream's state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

// Already compressed formats gain nothing from gzip.
bool WorthCompressing(std::string_view contentType) {
    return contentType.rfind("image/png", 0) != 0 && contentType.rfind("image/jpeg", 0) != 0 &&
           contentType != "font/woff2" && contentType != "application/gzip";
}

// Whether the client takes one of the names of a coding: listed without
// q=0, or "*" when none of them is named at all.
bool Accepts(std::string_view header, std::initializer_list<std::string_view> coding) {
    std::optional<bool> named;
    bool star = false;
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        std::size_t semicolon = item.find(';');
        std::string_view listed = Trim(item.substr(0, semicolon));
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = Trim(item.substr(semicolon + 1));
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                refused = std::strtod(std::string(parameter.substr(2)).c_str(), nullptr) <= 0.0;
            }
        }
        const bool ours = std::any_of(coding.begin(), coding.end(), [listed](std::string_view name) {
            return base::EqualsIgnoringCase(listed, name);
        });
        if (ours)
            named = named.value_or(false) || !refused;
        else if (listed == "*")
            star = !refused;
    }
    return named.value_or(star);
}

// Whether one of the listed entity tags is ours (weak comparison, as
// If-None-Match asks).
bool MatchesTag(std::string_view header, std::initializer_list<std::string_view> tags) {
    // The tags passed in carry their quotes, as do the list items, so whole items are compared.
    // Dropping the "W/" prefix makes W/"abc" equal to "abc".
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = Trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        if (item == "*") return true;
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        for (std::string_view tag : tags) {
            if (item == tag) return true;
        }
    }
    return false;
}

// Moves the text into a shared immutable string, so cache entries and the answers being written
// can hold the same bytes without copying them.
std::shared_ptr<const std::string> Text(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

StaticAnswer NotFound(bool sendBody) {
    StaticAnswer answer;
    answer.status = 404;
    answer.headers = {{"Date", HttpDate(std::time(nullptr))},
                      {"Content-Type", "text/plain; charset=utf-8"},
                      {"Cache-Control", "no-store"}};
    answer.body = Text("not found\n");
    answer.contentLength = answer.body->size();
    answer.sendBody = sendBody;
    return answer;
}

// The whole of a regular file, with what fstat says of it; none when it
// cannot be read whole or is too large.
std::optional<std::string> ReadWhole(const std::filesystem::path& path, struct stat& opened) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string content;
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
              static_cast<std::size_t>(opened.st_size) <= kMaxFileBytes;
    if (ok) {
        content.resize(static_cast<std::size_t>(opened.st_size));
        std::size_t have = 0;
        while (ok && have < content.size()) {
            ssize_t n = ::read(fd, content.data() + have, content.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;  // shortened while being read: the next request tries again
            else
                have += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return content;
}

// What stat says of FILE.br now, none when there is no such regular file.
std::optional<FileIdentity> BrotliIdentity(const std::filesystem::path& realPath) {
    struct stat info {};
    std::filesystem::path br = realPath;
    br += ".br";
    if (::lstat(br.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

}  // namespace

struct StaticFiles::Entry {
    FileIdentity identity;
    std::shared_ptr<const std::string> content;
    std::shared_ptr<const std::string> gzipped;  // none when gzip does not make it smaller
    // The build's brotli form, FILE.br beside the file (not older than it and
    // smaller); none without one.
    std::shared_ptr<const std::string> brotli;
    std::optional<FileIdentity> brotliIdentity;
    std::string brotliTag;
    std::string contentType;
    std::string tag;      // quoted entity tag of the content
    std::string gzipTag;  // and of the gzipped form
    std::string lastModified;
    std::time_t mtime = 0;
    bool immutable = false;  // its name carries its content's hash
};

std::string_view StaticFiles::ContentTypeOf(std::string_view fileName) {
    struct Type {
        std::string_view extension;
        std::string_view contentType;
    };
    static constexpr std::array kTypes{
        Type{".html", "text/html; charset=utf-8"},
        Type{".htm", "text/html; charset=utf-8"},
        Type{".js", "application/javascript"},
        Type{".mjs", "application/javascript"},
        Type{".wasm", "application/wasm"},
        Type{".data", "application/octet-stream"},
        Type{".css", "text/css; charset=utf-8"},
        Type{".json", "application/json"},
        Type{".map", "application/json"},
        Type{".webmanifest", "application/manifest+json"},
        Type{".png", "image/png"},
        Type{".jpg", "image/jpeg"},
        Type{".jpeg", "image/jpeg"},
        Type{".svg", "image/svg+xml"},
        Type{".ico", "image/x-icon"},
        Type{".ttf", "font/ttf"},
        Type{".otf", "font/otf"},
        Type{".woff2", "font/woff2"},
        Type{".txt", "text/plain; charset=utf-8"},
        Type{".gz", "application/gzip"},
        // A certificate authority a phone is asked to trust (./run --web --lan).
        Type{".crt", "application/x-x509-ca-cert"},
        Type{".cer", "application/x-x509-ca-cert"},
    };
    std::size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos) {
        std::string_view extension = fileName.substr(dot);
        for (const Type& type : kTypes) {
            if (base::EqualsIgnoringCase(type.extension, extension)) return type.contentType;
        }
    }
    return "application/octet-stream";
}

namespace {

// A path with every link resolved, also where its last parts do not exist yet.
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return std::filesystem::weakly_canonical(absolute, error).lexically_normal();
}

bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    const std::filesystem::path relative = inner.lexically_relative(outer);
    return !relative.empty() && (relative == "." || *relative.begin() != "..");
}

}  // namespace

std::optional<std::filesystem::path> FileInsideWebRoot(const std::filesystem::path& webRoot,
                                                       const std::vector<std::filesystem::path>& files) {
    const std::filesystem::path root = Resolved(webRoot);
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path real = Resolved(file);
        if (IsWithin(real.parent_path(), root)) return file;
    }
    return std::nullopt;
}

StaticFiles::StaticFiles(std::filesystem::path canonicalRoot, std::vector<std::string> hiddenNames)
    : root(std::move(canonicalRoot)), hiddenNames(std::move(hiddenNames)) {}

base::Result<std::unique_ptr<StaticFiles>> StaticFiles::Open(const std::filesystem::path& folder,
                                                             std::vector<std::string> hiddenNames) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error) return base::Error{"cannot open the web root " + folder.string() + ": " + error.message()};
    if (!std::filesystem::is_directory(canonical, error))
        return base::Error{"the web root " + folder.string() + " is not a folder"};
    if (::access(canonical.c_str(), R_OK | X_OK) != 0)
        return base::Error{"cannot read the web root " + folder.string() + ": " + std::strerror(errno)};

    std::unique_ptr<StaticFiles> files(new StaticFiles(canonical, std::move(hiddenNames)));
    // Warm the cache, so that the first visitor does not wait for the reading
    // and compressing of a large module on a network thread.
    std::filesystem::recursive_directory_iterator walk(canonical, error), end;
    for (; !error && walk != end; walk.increment(error)) {
        std::string name = walk->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            if (walk->is_directory(error)) walk.disable_recursion_pending();
            continue;
        }
        if (!walk->is_regular_file(error)) continue;
        std::string relative = walk->path().lexically_relative(canonical).generic_string();
        if (auto real = files->Resolve("/" + relative)) files->Load(*real);
    }
    return files;
}

std::size_t StaticFiles::CachedFiles() const {
    // Requests on other threads may be adding entries in Load at the same moment.
    std::lock_guard lock(mutex);
    return entries.size();
}

std::optional<std::filesystem::path> StaticFiles::Resolve(std::string_view requestPath) const {
    std::optional<std::string> decoded = DecodePath(requestPath);
    if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
    if (decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos)
        return std::nullopt;
    std::string relative = decoded->substr(1);
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    // Every segment a plain name: no "..", ".", hidden names or empty segments.
    std::filesystem::path joined = root;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        std::string_view segment(relative.data() + start, slash - start);
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        joined /= std::string(segment);
        start = slash + 1;
    }

    // A symbolic link inside the folder may point anywhere: what counts is
    // where it leads.
    char real[PATH_MAX];
    if (!::realpath(joined.c_str(), real)) return std::nullopt;
    std::filesystem::path resolved(real);
    std::filesystem::path inside = resolved.lexically_relative(root);
    if (inside.empty() || inside.is_absolute()) return std::nullopt;
    for (const auto& part : inside) {
        std::string name = part.string();
        if (name.empty() || name.front() == '.') return std::nullopt;  // "..": outside; ".x": hidden
    }
    // Checked on the name asked for and on the file it leads to: a link
    // named otherwise leads to the key all the same.
    for (const std::filesystem::path& name : {joined.filename(), resolved.filename()}) {
        if (std::find(hiddenNames.begin(), hiddenNames.end(), name.string()) != hiddenNames.end())
            return std::nullopt;
    }
    return resolved;
}

std::shared_ptr<const StaticFiles::Entry> StaticFiles::Load(const std::filesystem::path& realPath) const {
    struct stat info {};
    if (::stat(realPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    {
        std::lock_guard lock(mutex);
        auto found = entries.find(realPath.string());
        if (found != entries.end() && found->second->identity == IdentityOf(info) &&
            found->second->brotliIdentity == BrotliIdentity(realPath))
            return found->second;
    }

    struct stat opened {};
    std::optional<std::string> read = ReadWhole(realPath, opened);
    if (!read) return nullptr;
    std::string content = std::move(*read);

    auto entry = std::make_shared<Entry>();
    entry->identity = IdentityOf(opened);
    entry->contentType = std::string(ContentTypeOf(realPath.filename().string()));
    entry->mtime = opened.st_mtim.tv_sec;
    entry->lastModified = HttpDate(entry->mtime);
    const std::string hash = ContentHash(content);
    entry->immutable = NameCarriesHash(realPath.filename().string(), hash);
    const std::string tag = hash.substr(0, 20);
    entry->tag = "\"" + tag + "\"";
    entry->gzipTag = "\"" + tag + "-gz\"";
    if (WorthCompressing(entry->contentType) && content.size() > 256) {
        if (auto packed = Gzip(content); packed && packed->size() < content.size())
            entry->gzipped = Text(std::move(*packed));
    }
    // The build's own brotli form, as a static server sends a precompressed
    // file: one older than the file is of an earlier build and is left alone.
    entry->brotliIdentity = BrotliIdentity(realPath);
    entry->brotliTag = "\"" + tag + "-br\"";
    if (entry->brotliIdentity && WorthCompressing(entry->contentType)) {
        std::filesystem::path br = realPath;
        br += ".br";
        struct stat packedInfo {};
        std::optional<std::string> packed = ReadWhole(br, packedInfo);
        const bool current = packedInfo.st_mtim.tv_sec > opened.st_mtim.tv_sec ||
                             (packedInfo.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
                              packedInfo.st_mtim.tv_nsec >= opened.st_mtim.tv_nsec);
        if (packed && current && !packed->empty() && packed->size() < content.size())
            entry->brotli = Text(std::move(*packed));
    }
    entry->content = Text(std::move(content));

    std::lock_guard lock(mutex);
    entries[realPath.string()] = entry;
    return entry;
}

StaticAnswer StaticFiles::Answer(const StaticRequest& request) const {
    const bool head = request.method == "HEAD";
    std::string_view path = request.target.substr(0, request.target.find('?'));
    std::optional<std::filesystem::path> real = Resolve(path);
    std::shared_ptr<const Entry> entry = real ? Load(*real) : nullptr;
    if (!entry) return NotFound(!head);

    const bool brotli = entry->brotli && Accepts(request.acceptEncoding, {"br"});
    const bool gzip = !brotli && entry->gzipped && Accepts(request.acceptEncoding, {"gzip", "x-gzip"});
    StaticAnswer answer;
    // A build's files are named by their content's hash and kept for a year
    // without asking again; the page that names them (and any file named
    // otherwise) is asked for every time and answered with a short 304 while
    // nothing changed. So a page never meets a module of another build, and
    // no file is downloaded twice.
    answer.headers = {
        {"Date", HttpDate(std::time(nullptr))},
        {"Cache-Control", entry->immutable ? "public, max-age=31536000, immutable" : "no-cache"},
        {"ETag", brotli ? entry->brotliTag
                 : gzip ? entry->gzipTag
                        : entry->tag},
        {"Last-Modified", entry->lastModified}};
    if (entry->gzipped || entry->brotli) answer.headers.emplace_back("Vary", "Accept-Encoding");

    bool unchanged = false;
    if (!request.ifNoneMatch.empty()) {
        unchanged = MatchesTag(request.ifNoneMatch, {entry->tag, entry->gzipTag, entry->brotliTag});
    } else if (!request.ifModifiedSince.empty()) {
        std::optional<std::time_t> since = ParseHttpDate(request.ifModifiedSince);
        unchanged = since && entry->mtime <= *since;
    }
    if (unchanged) {
        answer.status = 304;
        answer.sendBody = false;
        return answer;
    }

    answer.headers.emplace_back("Content-Type", entry->contentType);
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    if (brotli) answer.headers.emplace_back("Content-Encoding", "br");
    if (gzip) answer.headers.emplace_back("Content-Encoding", "gzip");
    answer.body = brotli ? entry->brotli : gzip ? entry->gzipped : entry->content;
    answer.contentLength = answer.body->size();
    answer.sendBody = !head;
    return answer;
}

}  // namespace server::http
