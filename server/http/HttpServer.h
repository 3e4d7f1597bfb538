// The content server's HTTPS front: accepts connections on a thread pool,
// reads each request under deadlines, answers it through the Router and logs
// one access line. Stop() ends it gracefully: no new connections, requests
// in flight are answered, idle keep-alive connections are closed.
#pragma once

#include "base/Result.h"
#include "server/gateway/Gateway.h"
#include "server/http/AccessLog.h"
#include "server/http/ClientLimits.h"
#include "server/http/Router.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::http {

struct ListenAddress {
    std::string host;  // a numeric IPv4 or IPv6 address
    std::uint16_t port = 0;
};

// "HOST:PORT" with HOST an IPv4 address, "localhost" (127.0.0.1) or an IPv6
// address in brackets ("[::1]:8443"); port 0 lets the system choose.
base::Result<ListenAddress> ParseListenAddress(std::string_view text);

// "https://127.0.0.1:43211", "http://[::1]:8080".
std::string FormatUrl(std::string_view scheme, const ListenAddress& address);

struct ServerLimits {
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxConnections = 10000;
    // Short: a phone on a slow network finishes well within it, and a client
    // that never starts TLS holds its connection only this long.
    std::chrono::milliseconds handshakeTimeout{5'000};
    ClientLimitSettings perClient;  // per client address: connections, handshakes, writes
    // From the end of the handshake to a first request's first byte: a client
    // that connects and sends nothing holds a connection only this long.
    std::chrono::milliseconds firstRequestTimeout{5'000};
    std::chrono::milliseconds idleTimeout{60'000};  // waiting for the next request on a kept-alive connection
    std::chrono::milliseconds headerTimeout{10'000};  // from a request's first byte to its complete header
    std::chrono::milliseconds bodyTimeout{20'000};
    std::chrono::milliseconds writeTimeout{20'000};
    // Draining a closed connection so the peer reads our answer.
    std::chrono::milliseconds closeTimeout{2'000};
    std::chrono::milliseconds stopGrace{30'000};  // how long Wait() lets requests in flight finish
};

struct ServerOptions {
    ListenAddress httpsListen;
    std::optional<ListenAddress> httpListen;  // plain HTTP only when asked for
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    unsigned threads = 0;  // 0: one per hardware thread
    ServerLimits limits;
    std::optional<std::string> benchFixedAnswer;  // serves "/bench/fixed" when set
    AccessLogSink accessLog;                      // none when empty
    // One line at a time, from any thread: faults and the access log's
    // losses. Standard error, as it stands, when empty.
    std::function<void(std::string_view line)> errorLog;
    // GET and HEAD of any other path serve this folder's files when set.
    std::optional<std::filesystem::path> webRoot;
    // File names the web root never serves, wherever they lie in it (the
    // server's key, certificate and database).
    std::vector<std::string> hiddenFileNames;
    // When set, answers every request in place of the endpoints, /healthz
    // and the web root (the operators' dashboard on a listener of its own).
    RequestHandler handler;
};

class HttpServer {
public:
    HttpServer(Gateway& gateway, ServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate, binds the listeners and starts the threads.
    base::Result<void> Start();

    // Loads the certificate and key files again into a new TLS context that
    // new handshakes take; open connections carry on with the old one. A
    // pair that cannot be loaded, or whose key does not match, is refused and
    // the old pair kept. Safe from any thread.
    base::Result<void> ReloadCertificate();

    // The bound addresses, with the port the system chose; valid after Start().
    ListenAddress HttpsAddress() const;
    std::optional<ListenAddress> HttpAddress() const;

    // Begins the graceful stop; safe from any thread, returns at once.
    void Stop();
    // Blocks until Stop() was called and every connection has ended (or the
    // stop grace has passed), then joins the threads.
    void Wait();

    std::size_t OpenConnections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace server::http
