// `contentserver serve --web-root DIR` through the real program: the page's
// files with their types, revalidation, gzip and HEAD, the card endpoints
// unchanged beside them, and hostile paths that must not leave the folder.
#include "base/TempFolder.h"
#include "common/ServerProcess.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts a real server process over a temporary folder and compares what libcurl gets back with
// the bytes written to disk. Fetch makes one request on a new curl handle and fills a Response
// through AppendHeader and AppendBody while the transfer runs. The WebRoot cases share one folder,
// one server and the map of expected contents, so a case that changes a file must put it back. The
// folder has to exist before the server starts; the last test, which uses its own folder, checks
// that a start without a usable one fails.
struct Response {
    long status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string error;

    // The lookup name must be lower-case, since AppendHeader stores it that way. A header that is
    // absent and one with an empty value both give an empty string.
    std::string Header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string{} : found->second;
    }
};

// curl may deliver a body in several pieces, so each one is appended, by length because the data
// has no terminator. Returning a count other than size * count would make curl abort the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// curl calls this once per header line, including the status line and the blank line that ends the
// headers; neither "HTTP/1.1 200 OK" nor the blank line has a colon, so both are passed over. When
// a name repeats, the last value wins.
std::size_t AppendHeader(char* data, std::size_t size, std::size_t count, void* out) {
    std::string line(data, size * count);
    // The first colon splits the line, so a value with colons of its own, such as the time in
    // Last-Modified, stays whole.
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // tolower is undefined for a negative char, hence the step through unsigned char.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The value still carries its leading space and the line ending. Both are cut so that a
        // tag can be sent back in a request header unchanged; its quotes are kept.
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * count;
}

// One request exactly as given: the path is sent as is (no "/../" folding)
// and a gzip body stays compressed.
Response Fetch(const ServerProcess& server, const std::string& path,
               const std::vector<std::string>& headers = {}, const std::string& method = "GET") {
    Response response;
    CURL* curl = curl_easy_init();
    std::string url = server.BaseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Peer verification stays on, as is curl's default, with this file as the list of accepted
    // authorities.
    curl_easy_setopt(curl, CURLOPT_CAINFO, server.Certificate().certFile.c_str());
    // Otherwise curl would fold "/help/../../secret.txt" to "/secret.txt" itself, and the server
    // would never see the hostile form.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // CUSTOMREQUEST changes only the verb that is sent. NOBODY tells curl that no body follows;
    // without it curl would wait for the bytes that Content-Length announces.
    if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // curl keeps this pointer without copying the data, which is fine for a literal. The option
    // also makes curl send the form content type.
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "query=x");
    // With no headers the list stays null and nothing is added. curl then sends no Accept-Encoding
    // of its own, because CURLOPT_ACCEPT_ENCODING is never set, and for the same reason it does
    // not decompress.
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    CURLcode code = curl_easy_perform(curl);
    // A failed transfer leaves status at 0 and puts curl's reason in error, which the tests print
    // beside the status they expected.
    if (code == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    else
        response.error = curl_easy_strerror(code);
    // The list is freed only after the transfer, since the handle refers to it and does not copy
    // it.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return response;
}

// Gives an empty string when the data is corrupt or cut short, so a comparison with a non-empty
// original fails instead of passing on a partial result.
std::string Gunzip(const std::string& packed) {
    z_stream stream{};
    // 15 is the largest window size, and adding 16 makes zlib demand a gzip wrapper; a
    // zlib-wrapped or raw deflate body is rejected.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    std::string out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    // Each pass yields at most one chunk. Input that ends early makes inflate report Z_BUF_ERROR
    // once it can make no progress, which ends the loop without Z_STREAM_END.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the space left over, so 16000 remaining of 16384 means 384 new bytes.
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string{};
}

// Parent folders are made first, so "fonts/face.ttf" needs no preparation. The stream is a
// temporary that closes at the end of its statement, so the content has been handed to the file
// system before the function returns.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Repeated("x", 2) gives "x0\nx1\n": lines so alike that gzip shrinks them well, which the size
// check in the gzip test depends on.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece + std::to_string(i) + "\n";
    return text;
}

// The content's SHA-256 in hex, as the build names a file by it.
std::string Sha256Hex(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds; -1 when it is none.
std::time_t ParseHttpDate(const std::string& text) {
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return end && *end == '\0' ? timegm(&parts) : -1;
}

// Every forbidden file holds this text, so a leak shows up as a plain search in the response body.
const std::string kSecret = "the secret outside the web root";

// Files named as a build names them, by their content's hash, and names that
// only look so.
const std::string kHashedScript = Repeated("hashed();", 50);
const std::string kHashedModule = std::string("\0asm\1\0\0\0", 8) + Repeated("hashed code", 40);
const std::string kStaleScript = Repeated("edited after the build();", 20);
const std::string kShortScript = Repeated("too short a name();", 20);
std::string HashedName(const std::string& stem, const std::string& content, std::size_t digits,
                       const std::string& extension) {
    return stem + "." + Sha256Hex(content).substr(0, digits) + extension;
}

// A small page folder beside a secret that must stay unreachable.
class WebRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new TempFolder("fendry-webroot");
        fs::path root = scratch->Path() / "dist";
        files = {
            {"index.html", "<!doctype html><title>Fendry</title>" + Repeated("<p>row</p>", 40)},
            {"fendry.js", Repeated("Module.print('line');", 200)},
            {"fendry.wasm", std::string("\0asm\1\0\0\0", 8) + Repeated("code", 300)},
            {"fendry.data", Repeated("packed data", 100)},
            {"logo.png", "\x89PNG\r\n\x1a\n" + Repeated("pixels", 100)},
            {"fonts/face.ttf", Repeated("glyphs", 100)},
            {"style.css", Repeated("body { margin: 0 }", 30)},
            {"strings.json", "{\"a\": 1}"},
            {"help/index.html", "<p>help</p>"},
            {HashedName("page", kHashedScript, 16, ".js"), kHashedScript},
            {HashedName("fendry", kHashedModule, 64, ".wasm"), kHashedModule},
            // Named by another content's hash: a file changed after its build.
            {HashedName("stale", kHashedScript, 16, ".js"), kStaleScript},
            {HashedName("short", kShortScript, 7, ".js"), kShortScript},
        };
        for (const auto& [name, content] : files) WriteFile(root / name, content);
        WriteFile(scratch->Path() / "secret.txt", kSecret);
        WriteFile(scratch->Path() / "outside" / "secret.txt", kSecret);
        WriteFile(root / ".hidden", kSecret);
        WriteFile(root / ".git" / "config", kSecret);
        WriteFile(root / "help" / ".env", kSecret);
        fs::create_symlink(scratch->Path() / "secret.txt", root / "escape.js");
        fs::create_directory_symlink(scratch->Path() / "outside", root / "outdir");
        fs::create_symlink(root / ".hidden", root / "shown.txt");
        fs::create_symlink("fendry.js", root / "alias.js");
        // Files named as the server's own secrets (its real ones lie elsewhere),
        // and a file where the health check's path is.
        for (const char* name : {"test-key.pem", "test-cert.pem", "content.db", "content.db-wal",
                                 "content.db-shm", "content.db-journal"})
            WriteFile(root / "data" / name, kSecret);
        fs::create_symlink("data/test-key.pem", root / "notes.txt");
        WriteFile(root / "healthz", "a file where the health check is");

        ServerProcessOptions options;
        options.extraArguments = {"--web-root", root.string()};
        auto started = ServerProcess::Start(options);
        ASSERT_TRUE(started.Ok()) << started.ErrorText();
        server = started.Value().release();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete scratch;
        scratch = nullptr;
    }
    void SetUp() override {
        if (!server) GTEST_SKIP() << "the server did not start";
    }

    static fs::path Root() { return scratch->Path() / "dist"; }

    static TempFolder* scratch;
    static ServerProcess* server;
    // Keys are paths relative to the root, without a leading slash.
    static std::map<std::string, std::string> files;
};

TempFolder* WebRoot::scratch = nullptr;
ServerProcess* WebRoot::server = nullptr;
std::map<std::string, std::string> WebRoot::files;

TEST_F(WebRoot, ServesEachFileWithItsContentType) {
    // path is what the client asks for and file is the key of the expected content; they differ
    // for "/", for a query string and for the link.
    struct Case {
        std::string path;
        std::string file;
        std::string contentType;
    };
    const std::vector<Case> cases{
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/index.html?v=2", "index.html", "text/html; charset=utf-8"},
        {"/fendry.js", "fendry.js", "application/javascript"},
        {"/fendry.wasm", "fendry.wasm", "application/wasm"},
        {"/fendry.data", "fendry.data", "application/octet-stream"},
        {"/logo.png", "logo.png", "image/png"},
        {"/fonts/face.ttf", "fonts/face.ttf", "font/ttf"},
        {"/style.css", "style.css", "text/css; charset=utf-8"},
        {"/strings.json", "strings.json", "application/json"},
        {"/help/", "help/index.html", "text/html; charset=utf-8"},
        {"/alias.js", "fendry.js", "application/javascript"},  // a link that stays inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Response got = Fetch(*server, c.path);
        // A wrong status ends the test here, because the header checks below would only add noise.
        ASSERT_EQ(got.status, 200) << got.error << got.body;
        EXPECT_EQ(got.body, files.at(c.file));
        EXPECT_EQ(got.Header("content-type"), c.contentType);
        // no-cache allows a browser to store the file but makes it ask again before each use,
        // which is what the tag and date are for.
        EXPECT_EQ(got.Header("cache-control"), "no-cache");
        EXPECT_FALSE(got.Header("etag").empty());
        EXPECT_FALSE(got.Header("last-modified").empty());
        EXPECT_TRUE(got.Header("content-encoding").empty());
    }
}

TEST_F(WebRoot, RevalidationAnswers304UntilTheFileChanges) {
    Response first = Fetch(*server, "/strings.json");
    ASSERT_EQ(first.status, 200) << first.error;
    const std::string tag = first.Header("etag");
    const std::string modified = first.Header("last-modified");

    struct Case {
        std::string header;
        long status;
    };
    // One match in a list of tags is enough, and the W/ prefix is ignored in the comparison. The
    // 1970 date is older than the file, so the file counts as changed, and a date that cannot be
    // read is ignored, giving a full answer.
    const std::vector<Case> cases{
        {"If-None-Match: " + tag, 304},
        {"If-None-Match: \"other\", W/" + tag, 304},
        {"If-None-Match: *", 304},
        {"If-None-Match: \"other\"", 200},
        {"If-Modified-Since: " + modified, 304},
        {"If-Modified-Since: Thu, 01 Jan 1970 00:00:01 GMT", 200},
        {"If-Modified-Since: not a date", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Response got = Fetch(*server, "/strings.json", {c.header});
        EXPECT_EQ(got.status, c.status) << got.error;
        if (c.status == 304) {
            EXPECT_TRUE(got.body.empty());
            EXPECT_EQ(got.Header("etag"), tag);
        }
    }
    // A tag wins over the date: the date alone would say "unchanged".
    Response both =
        Fetch(*server, "/strings.json", {"If-None-Match: \"other\"", "If-Modified-Since: " + modified});
    EXPECT_EQ(both.status, 200);

    // A new build in the folder is served at once, under a new tag; the old
    // tag no longer matches. The new file is written beside and renamed in,
    // as a build does.
    const std::string rebuilt = "{\"a\": 2, \"rebuilt\": true}";
    WriteFile(Root() / "strings.json.new", rebuilt);
    // The rename swaps the complete file in with one step, so a request cannot meet a half-written
    // one.
    fs::rename(Root() / "strings.json.new", Root() / "strings.json");
    Response after = Fetch(*server, "/strings.json", {"If-None-Match: " + tag});
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, rebuilt);
    EXPECT_NE(after.Header("etag"), tag);
    // The other cases compare this file with the shared map, so the first content goes back.
    WriteFile(Root() / "strings.json", files.at("strings.json"));
}

TEST_F(WebRoot, GzipOnlyWhenTheClientTakesIt) {
    struct Case {
        std::string path;
        std::string acceptEncoding;  // empty: no header
        bool gzipped;
    };
    // A quality of 0 is a refusal, and an explicit "gzip;q=0" outranks the "*" beside it, so that
    // row expects the plain form.
    const std::vector<Case> cases{
        {"/fendry.wasm", "gzip, deflate, br", true},
        {"/fendry.js", "br;q=1.0, gzip;q=0.8", true},
        {"/index.html", "*", true},
        {"/fendry.data", "gzip", true},
        {"/fendry.js", "", false},
        {"/fendry.js", "gzip;q=0", false},
        {"/fendry.js", "br", false},
        {"/fendry.js", "*, gzip;q=0", false},
        {"/logo.png", "gzip", false},  // compressed already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " with \"" + c.acceptEncoding + "\"");
        std::vector<std::string> headers;
        if (!c.acceptEncoding.empty()) headers.push_back("Accept-Encoding: " + c.acceptEncoding);
        Response got = Fetch(*server, c.path, headers);
        ASSERT_EQ(got.status, 200) << got.error;
        // Dropping the slash turns "/fendry.js" into its key. at() throws for an unknown key, so a
        // row must name a file directly.
        const std::string& original = files.at(c.path.substr(1));
        if (c.gzipped) {
            EXPECT_EQ(got.Header("content-encoding"), "gzip");
            EXPECT_LT(got.body.size(), original.size());
            EXPECT_EQ(Gunzip(got.body), original);
        } else {
            EXPECT_TRUE(got.Header("content-encoding").empty());
            EXPECT_EQ(got.body, original);
        }
        // The header is expected on plain answers as well, since a cache holding the plain form
        // must know that the choice depends on the request.
        if (c.path != "/logo.png") {
            EXPECT_EQ(got.Header("vary"), "Accept-Encoding");
        }
    }
    // The two forms are different representations, so they carry different tags.
    EXPECT_NE(Fetch(*server, "/fendry.js").Header("etag"),
              Fetch(*server, "/fendry.js", {"Accept-Encoding: gzip"}).Header("etag"));
}

// A build's files, named by their content's hash, are kept by the browser
// for good; the page and every other name are asked for each time. Every
// answer says when it was made.
// A brotli form the build wrote beside a file (FILE.br) goes to a client that
// takes br; one older than its file (of an earlier build) or no smaller is
// never sent.
TEST(WebRootBrotli, ThePrecompressedFormGoesToClientsThatTakeIt) {
    TempFolder scratch("fendry-webroot-br");
    const fs::path root = scratch.Path() / "dist";
    const std::string data = Repeated("packed data", 100);
    const std::string packed = "brotli form of the data";  // the server sends it as it is
    const std::string style = Repeated("body { margin: 0 }", 30);
    WriteFile(root / "fendry.data", data);
    WriteFile(root / "fendry.data.br", packed);
    WriteFile(root / "style.css.br", "an earlier build's");
    const std::string kShort = "short";
    WriteFile(root / "big.js", kShort);
    WriteFile(root / "big.js.br", "longer than the file itself");
    // style.css is written after its .br: that form is stale.
    fs::last_write_time(root / "style.css.br", fs::file_time_type::clock::now() - std::chrono::hours(1));
    WriteFile(root / "style.css", style);
    ServerProcessOptions options;
    options.extraArguments = {"--web-root", root.string()};
    auto started = ServerProcess::Start(options);
    ASSERT_TRUE(started.Ok()) << started.ErrorText();
    ServerProcess& server = *started.Value();

    struct Case {
        std::string path;
        std::string acceptEncoding;
        std::string coding;  // empty: none
    };
    const std::vector<Case> cases{
        {"/fendry.data", "gzip, deflate, br", "br"},
        {"/fendry.data", "*", "br"},
        {"/fendry.data", "gzip", "gzip"},
        {"/fendry.data", "br;q=0, gzip", "gzip"},
        {"/fendry.data", "", ""},
        {"/style.css", "br, gzip", "gzip"},
        {"/big.js", "br", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " with \"" + c.acceptEncoding + "\"");
        std::vector<std::string> headers;
        if (!c.acceptEncoding.empty()) headers.push_back("Accept-Encoding: " + c.acceptEncoding);
        Response got = Fetch(server, c.path, headers);
        ASSERT_EQ(got.status, 200) << got.error;
        EXPECT_EQ(got.Header("content-encoding"), c.coding);
        const std::string& original = c.path == "/style.css" ? style : c.path == "/big.js" ? kShort : data;
        if (c.coding == "br") {
            EXPECT_EQ(got.body, packed);
        } else if (c.coding == "gzip") {
            EXPECT_EQ(Gunzip(got.body), original);
        } else {
            EXPECT_EQ(got.body, original);
        }
    }
    // Each form has its own tag, and a revalidation with it is answered 304.
    const Response br = Fetch(server, "/fendry.data", {"Accept-Encoding: br"});
    EXPECT_NE(br.Header("etag"), Fetch(server, "/fendry.data", {"Accept-Encoding: gzip"}).Header("etag"));
    EXPECT_EQ(
        Fetch(server, "/fendry.data", {"Accept-Encoding: br", "If-None-Match: " + br.Header("etag")}).status,
        304);
}

TEST_F(WebRoot, FilesNamedByTheirHashAreImmutableTheRestAreRevalidated) {
    const std::string forGood = "public, max-age=31536000, immutable";
    struct Case {
        std::string file;
        std::string cacheControl;
    };
    const std::vector<Case> cases{
        {HashedName("page", kHashedScript, 16, ".js"), forGood},
        {HashedName("fendry", kHashedModule, 64, ".wasm"), forGood},
        {HashedName("stale", kHashedScript, 16, ".js"), "no-cache"},
        {HashedName("short", kShortScript, 7, ".js"), "no-cache"},
        {"index.html", "no-cache"},
        {"fendry.js", "no-cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (bool gzip : {false, true}) {
            std::vector<std::string> headers;
            if (gzip) headers.push_back("Accept-Encoding: gzip");
            Response got = Fetch(*server, "/" + c.file, headers);
            ASSERT_EQ(got.status, 200) << got.error;
            EXPECT_EQ(gzip ? Gunzip(got.body) : got.body, files.at(c.file));
            EXPECT_EQ(got.Header("cache-control"), c.cacheControl);
            // A revalidation of it says the same.
            headers.push_back("If-None-Match: " + got.Header("etag"));
            Response again = Fetch(*server, "/" + c.file, headers);
            EXPECT_EQ(again.status, 304);
            EXPECT_EQ(again.Header("cache-control"), c.cacheControl);
        }
    }
}

TEST_F(WebRoot, EveryAnswerCarriesTheDate) {
    const std::time_t before = std::time(nullptr);
    const std::string tag = Fetch(*server, "/strings.json").Header("etag");
    std::vector<Response> answers{Fetch(*server, "/strings.json"),
                                  Fetch(*server, "/strings.json", {"If-None-Match: " + tag}),
                                  Fetch(*server, "/missing.js"), Fetch(*server, "/index.html", {}, "HEAD")};
    const std::time_t after = std::time(nullptr);
    for (const Response& got : answers) {
        SCOPED_TRACE(got.status);
        const std::time_t date = ParseHttpDate(got.Header("date"));
        EXPECT_GE(date, before) << got.Header("date");
        EXPECT_LE(date, after) << got.Header("date");
    }
    EXPECT_EQ(answers[1].status, 304);
    EXPECT_EQ(answers[2].status, 404);
}

TEST_F(WebRoot, HeadAnnouncesTheLengthWithoutABody) {
    for (const std::vector<std::string>& headers :
         {std::vector<std::string>{}, std::vector<std::string>{"Accept-Encoding: gzip"}}) {
        // The GET with the same headers is the yardstick: with gzip, the length HEAD announces
        // must be the compressed one. Fetch never unpacks, so body.size() is the size sent.
        Response get = Fetch(*server, "/fendry.wasm", headers);
        Response head = Fetch(*server, "/fendry.wasm", headers, "HEAD");
        ASSERT_EQ(head.status, 200) << head.error;
        EXPECT_TRUE(head.body.empty());
        EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size()));
        EXPECT_EQ(head.Header("content-type"), "application/wasm");
        EXPECT_EQ(head.Header("etag"), get.Header("etag"));
    }
    EXPECT_EQ(Fetch(*server, "/missing.js", {}, "HEAD").status, 404);
}

TEST_F(WebRoot, HostilePathsStayInsideTheFolder) {
    // Each row must look just like "/missing.js": a 404, whatever the real reason. %2e, %2F and
    // %5c stand for dot, slash and backslash. "/./index.html" and "/help//index.html" would reach
    // real files if folded, and are refused all the same.
    const std::vector<std::string> paths{
        "/../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/help/../../secret.txt",
        "/help/%2e%2e/%2e%2e/secret.txt",
        "/..%5csecret.txt",
        "/%5c..%5csecret.txt",
        "//etc/passwd",
        "/%2Fetc%2Fpasswd",
        "/" + scratch->Path().string() + "/secret.txt",
        "/.hidden",
        "/%2ehidden",
        "/.git/config",
        "/help/.env",
        "/escape.js",          // a link to a file outside
        "/outdir/secret.txt",  // a link to a folder outside
        "/shown.txt",          // a visible link to a hidden file
        "/index.html%00.png",
        "/fendry.js%",
        "/fendry.js%zz",
        "/missing.js",
        "/help",  // a folder is not a file
        "/fonts/",
        "/./index.html",
        "/help//index.html",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Response got = Fetch(*server, path);
        EXPECT_EQ(got.status, 404) << got.error;
        EXPECT_EQ(got.body.find(kSecret), std::string::npos);
        // Lines in /etc/passwd usually include one starting "root:", so this catches a leak of
        // that file, which does not contain kSecret.
        EXPECT_EQ(got.body.find("root:"), std::string::npos);
    }
}

TEST_F(WebRoot, TheCardEndpointsKeepTheirPathsAndMethods) {
    // The content endpoint still takes only POST, and answers a form as before.
    Response get = Fetch(*server, "/Welbo/getcontentjson.php");
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(get.Header("allow"), "POST");
    Response post = Fetch(*server, "/Welbo/getcontentjson.php", {}, "POST");
    // Only the routing is checked: the form has to reach the endpoint, whatever it makes of
    // "query=x".
    EXPECT_NE(post.status, 404) << post.body;
    EXPECT_NE(post.status, 405) << post.body;
    // A POST is no way to a file.
    EXPECT_EQ(Fetch(*server, "/index.html", {}, "POST").status, 404);
}

// A load balancer asks /healthz: the health answer, whatever the folder holds.
TEST_F(WebRoot, HealthzIsTheHealthCheckNotAFile) {
    Response got = Fetch(*server, "/healthz");
    EXPECT_EQ(got.status, 200) << got.error;
    EXPECT_EQ(got.body, "ok\n");
}

// A file named as the server's key, certificate, database or its side files
// is never served, also through a link named otherwise.
TEST_F(WebRoot, FilesNamedAsTheServersSecretsAreNeverServed) {
    for (const char* path :
         {"/data/test-key.pem", "/data/test-cert.pem", "/data/content.db", "/data/content.db-wal",
          "/data/content.db-shm", "/data/content.db-journal", "/notes.txt"}) {
        Response got = Fetch(*server, path);
        EXPECT_EQ(got.status, 404) << path;
        EXPECT_EQ(got.body.find(kSecret), std::string::npos) << path;
    }
}

// `serve` will not start with a web root that holds the key, the certificate
// or the database (or the folder where its side files appear), and says which.
TEST(WebRootOption, AWebRootHoldingTheServersSecretsStopsTheStart) {
    TempFolder scratch("fendry-webroot-secrets");
    const fs::path site = scratch.Path() / "site";
    fs::create_directories(site / "public");
    fs::create_directories(site / "data");
    fs::create_directory_symlink(site, scratch.Path() / "link");
    const TestCertificate inside = MakeTestCertificate(site);
    struct Case {
        const char* what;
        fs::path webRoot;
        std::vector<std::string> arguments;
        std::string named;  // what the message must name; empty: the start succeeds
    };
    const std::vector<Case> cases{
        {"the key", site, {"--key", inside.keyFile.string()}, "test-key.pem"},
        {"the certificate", site, {"--cert", inside.certFile.string()}, "test-cert.pem"},
        {"the database", site, {"--db", (site / "content.db").string()}, "content.db"},
        {"the database's folder, a level down",
         site,
         {"--db", (site / "data" / "new.db").string()},
         "new.db"},
        {"the key through a link",
         scratch.Path() / "link",
         {"--key", inside.keyFile.string()},
         "test-key.pem"},
        {"none of them", site / "public", {}, ""},
    };
    for (const Case& c : cases) {
        ServerProcessOptions options;
        options.extraArguments = {"--web-root", c.webRoot.string()};
        options.extraArguments.insert(options.extraArguments.end(), c.arguments.begin(), c.arguments.end());
        auto started = ServerProcess::Start(options);
        if (c.named.empty()) {
            EXPECT_TRUE(started.Ok()) << c.what << ": " << (started.Ok() ? "" : started.ErrorText());
            continue;
        }
        ASSERT_FALSE(started.Ok()) << c.what << ": the server started";
        EXPECT_NE(started.ErrorText().find("web root"), std::string::npos) << started.ErrorText();
        EXPECT_NE(started.ErrorText().find(c.named), std::string::npos)
            << c.what << ": " << started.ErrorText();
    }
}

TEST(WebRootOption, AMissingOrPlainFileFolderStopsTheStart) {
    TempFolder scratch("fendry-webroot-bad");
    WriteFile(scratch.Path() / "file.txt", "x");
    // One path does not exist and the other is a file. The message must mention the web root, so a
    // start that fails for another reason does not pass.
    for (const fs::path& root : {scratch.Path() / "missing", scratch.Path() / "file.txt"}) {
        ServerProcessOptions options;
        options.extraArguments = {"--web-root", root.string()};
        auto started = ServerProcess::Start(options);
        ASSERT_FALSE(started.Ok()) << root;
        EXPECT_NE(started.ErrorText().find("web root"), std::string::npos) << started.ErrorText();
    }
}

}  // namespace
