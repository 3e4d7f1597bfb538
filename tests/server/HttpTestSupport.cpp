// Test helpers for the HTTP layer; see HttpTestSupport.h.
#include <utility>  // before Asio: Boost 1.74's headers need std::exchange

#include "server/HttpTestSupport.h"

#include <curl/curl.h>
#include <sys/resource.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdlib>

namespace httptest {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The call is recorded before it waits, so Calls() shows a held request as well as a finished one.
// Several threads may be in here at once; the mutex guards the list, the flag and the counter.
server::Reply FakeGateway::Handle(server::Endpoint endpoint, std::string_view query,
                                  std::optional<std::string_view> rownbr) {
    // The arguments are views, while the recorded call stays in the list, so it needs its own
    // strings. A missing rownbr stays nullopt and can be told from an empty one.
    GatewayCall call{endpoint, std::string(query),
                     rownbr ? std::optional<std::string>(std::string(*rownbr)) : std::nullopt};
    {
        std::unique_lock lock(mutex);
        calls.push_back(call);
        ++waiting;
        // WaitForHeldCalls and held calls sleep on the same condition variable, so all are woken
        // and each checks its own condition. The wait below gives up the mutex while it sleeps,
        // which lets further calls in.
        changed.notify_all();
        changed.wait(lock, [this] { return !held; });
        --waiting;
    }
    // The mutex is free again here, so answer may call Calls() without a deadlock. Calls on
    // different threads can also run it at the same time.
    if (answer) return answer(call);
    server::Reply reply;
    reply.body = "endpoint " + std::to_string(static_cast<int>(endpoint));
    return reply;
}

std::vector<GatewayCall> FakeGateway::Calls() const {
    std::lock_guard lock(mutex);
    return calls;
}

void FakeGateway::Hold() {
    std::lock_guard lock(mutex);
    held = true;
}

void FakeGateway::Release() {
    std::lock_guard lock(mutex);
    held = false;
    changed.notify_all();
}

// Calls already waiting count too, since the condition is checked before the first sleep. False
// means fewer than count had arrived after 30 seconds. Call Hold() first, or calls pass through
// without being seen here.
bool FakeGateway::WaitForHeldCalls(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting >= count; });
}

std::string FormEncode(std::string_view value, bool spaceAsPlus) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned: a negative char would give a negative index into hex. 'é' in
    // UTF-8 is C3 A9 and becomes %C3%A9.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ' && spaceAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

namespace {

// Serves libcurl for both body and header lines. Returning anything but the size received would
// make libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Borrows the body, which must outlive the transfer.
struct ChunkedBody {
    const std::string* body;
    std::size_t offset = 0;
};

// Copies as much as fits and moves the offset on. Once the body is used up n is 0, which libcurl
// takes as the end of the upload.
size_t ReadChunk(char* buffer, size_t size, size_t count, void* source) {
    auto* chunked = static_cast<ChunkedBody*>(source);
    std::size_t n = std::min(size * count, chunked->body->size() - chunked->offset);
    std::copy_n(chunked->body->data() + chunked->offset, n, buffer);
    chunked->offset += n;
    return n;
}

}  // namespace

HttpsClient::HttpsClient(std::filesystem::path caFile) : caFile(std::move(caFile)), handle(curl_easy_init()) {
    if (!handle) std::abort();
}

HttpsClient::~HttpsClient() {
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

// A failed transfer is reported in the result, not thrown. An HTTP error such as 404 still counts
// as transportOk, because a response did arrive.
HttpsResult HttpsClient::Send(const std::string& url, const std::string& body, const std::string& contentType,
                              const std::string& method, bool chunked) {
    CURL* curl = static_cast<CURL*>(handle);
    HttpsResult result;
    // Reset drops the options of the previous request, such as NOBODY or UPLOAD, but keeps open
    // connections for reuse.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    curl_slist* headers = nullptr;
    // A header name with nothing after the colon makes libcurl leave out the Content-Type it would
    // add to a POST by itself.
    headers = curl_slist_append(
        headers, contentType.empty() ? "Content-Type:" : ("Content-Type: " + contentType).c_str());
    ChunkedBody source{&body};
    if (method == "POST" || method == "PUT") {
        if (chunked) {
            // UPLOAD alone would send PUT, so the method is named as well. The body is then pulled
            // through ReadChunk with no size announced.
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadChunk);
            curl_easy_setopt(curl, CURLOPT_READDATA, &source);
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        } else {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer, so body must live until the transfer ends. The
            // explicit size lets zero bytes through.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        // Without NOBODY libcurl would wait for the body that a HEAD response may announce but
        // does not send.
        if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(curl);
    // The list is not copied by libcurl, so it can be freed only after the transfer.
    curl_slist_free_all(headers);
    result.transportOk = code == CURLE_OK;
    if (!result.transportOk) result.transportError = std::string(curl_easy_strerror(code)) + ": " + error;
    // The status stays 0 when no response came; newConnections is 0 when a kept-alive connection
    // was reused.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &result.newConnections);
    return result;
}

// The stream refers to io and tls, so they are declared first and destroyed last.
struct RawTlsConnection::State {
    net::io_context io;
    net::ssl::context tls{net::ssl::context::tls_client};
    net::ssl::stream<tcp::socket> stream{io, tls};
    bool connected = false;
};

// A failure at any step leaves connected false and throws nothing for it; callers ask Connected().
RawTlsConnection::RawTlsConnection(std::uint16_t port, const std::filesystem::path& caFile)
    : state(std::make_unique<State>()) {
    boost::system::error_code ec;
    state->tls.load_verify_file(caFile.string(), ec);
    if (ec) return;
    state->stream.set_verify_mode(net::ssl::verify_peer);
    state->stream.set_verify_callback(net::ssl::host_name_verification("localhost"));
    state->stream.lowest_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return;
    state->stream.handshake(net::ssl::stream_base::client, ec);
    state->connected = !ec;
}

// Closes the socket without a TLS shutdown.
RawTlsConnection::~RawTlsConnection() {
    boost::system::error_code ignored;
    state->stream.lowest_layer().close(ignored);
}

bool RawTlsConnection::Connected() const {
    return state->connected;
}

bool RawTlsConnection::Write(std::string_view bytes) {
    boost::system::error_code ec;
    net::write(state->stream, net::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
}

namespace {

// Runs one read of the stream with a deadline; returns bytes read, 0 at the end.
std::size_t ReadSome(net::io_context& io, net::ssl::stream<tcp::socket>& stream, char* buffer,
                     std::size_t size, std::chrono::steady_clock::time_point deadline, bool& failed) {
    std::size_t got = 0;
    bool done = false;
    // The handler writes to locals by reference, so this function must not return before it has
    // run.
    stream.async_read_some(net::buffer(buffer, size), [&](boost::system::error_code ec, std::size_t n) {
        got = n;
        failed = static_cast<bool>(ec);
        done = true;
    });
    // An io_context that ran out of work stays stopped until restarted, and the previous read left
    // it so.
    io.restart();
    io.run_until(deadline);
    if (!done) {
        boost::system::error_code ignored;
        // Past the deadline the read is cancelled and io runs once more, so the handler finishes
        // while its locals still exist.
        stream.lowest_layer().cancel(ignored);
        io.restart();
        io.run();
        failed = true;
    }
    return got;
}

}  // namespace

// One deadline covers all reads together, not each read. A closed connection arrives as a failed
// read and ends the loop.
std::string RawTlsConnection::ReadAll(int deadlineMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::string out;
    char buffer[4096];
    for (;;) {
        bool failed = false;
        std::size_t n = ReadSome(state->io, state->stream, buffer, sizeof buffer, deadline, failed);
        out.append(buffer, n);
        if (failed || std::chrono::steady_clock::now() >= deadline) return out;
    }
}

std::string RawTlsConnection::ReadResponse(int deadlineMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::string out;
    char buffer[4096];
    for (;;) {
        // Looks at what has come before reading more. With the blank line found at 80 and a length
        // of 12, the response is complete at 80 + 4 + 12 = 96 bytes.
        std::size_t headerEnd = out.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            std::size_t length = 0;
            std::string lower = out.substr(0, headerEnd);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (auto at = lower.find("content-length:"); at != std::string::npos) {
                // 15 is the length of "content-length:"; strtoul skips the space after it.
                length = std::strtoul(lower.c_str() + at + 15, nullptr, 10);
            }
            if (out.size() >= headerEnd + 4 + length) return out;
        }
        bool failed = false;
        std::size_t n = ReadSome(state->io, state->stream, buffer, sizeof buffer, deadline, failed);
        out.append(buffer, n);
        if (failed) return out;
    }
}

// A process may raise its soft limit up to the hard one without privileges. Failure is ignored and
// leaves the old limit.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace httptest
