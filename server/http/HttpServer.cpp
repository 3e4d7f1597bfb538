// The HTTPS front of the content server on Boost.Beast and Asio with OpenSSL.
//
// Why Beast and not Debian's cpp-httplib: that one is a compiled library whose
// 8 KiB limit on URL-encoded forms cannot be raised from our code (our forms
// go up to 64 KiB), it holds one thread per connection (a thousand idle
// keep-alive clients would hold a thousand threads), and it serves only a few
// hundred requests a second unless TCP_NODELAY is set. Here every connection
// is a coroutine, the I/O is asynchronous, and each phase of a request has its
// own deadline, so idle or slow clients cost memory, not threads.
//
// Each worker thread runs an I/O context of its own, and a connection lives
// all its life on the worker that the acceptor handed it to (in turn, one
// after the other): nothing of a connection is shared between threads, so it
// needs no strand, and the workers share no scheduler lock. One acceptor
// rather than one per worker (SO_REUSEPORT) because the kernel's spread of
// connections over such listeners can put two busy clients on one worker
// while another is idle; handing them round gives each worker its share.
//
// A connection goes through: TLS handshake, then per request: idle (waiting
// for its first byte), header, body, handling, writing. Stopping closes the
// connections that are idle and lets the others finish their request.
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp needs std::exchange

#include "server/http/HttpServer.h"

#include "server/http/Router.h"
#include "server/http/StaticFiles.h"

#include "base/Text.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/ssl.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace server::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using PlainStream = beast::tcp_stream;

engine::Result<ListenAddress> ParseListenAddress(std::string_view text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == text.size()) {
        return engine::Error{"expected HOST:PORT, got \"" + std::string(text) + "\""};
    }
    std::string_view host = text.substr(0, colon);
    std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, err] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (err != std::errc{} || end != portText.data() + portText.size() || port > 65535) {
        return engine::Error{"the port in \"" + std::string(text) + "\" is not a number from 0 to 65535"};
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string hostText = host == "localhost" ? std::string("127.0.0.1") : std::string(host);
    beast::error_code ec;
    net::ip::make_address(hostText, ec);
    if (ec) {
        return engine::Error{"the host in \"" + std::string(text) +
                             "\" is not a numeric IP address (or localhost)"};
    }
    return ListenAddress{hostText, static_cast<std::uint16_t>(port)};
}

std::string FormatUrl(std::string_view scheme, const ListenAddress& address) {
    bool v6 = address.host.find(':') != std::string::npos;
    std::string url(scheme);
    url += "://";
    url += v6 ? "[" + address.host + "]" : address.host;
    url += ":" + std::to_string(address.port);
    return url;
}

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kDrainLimit = 256 * 1024;

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Called from any thread; the session acts on its own worker.
    virtual void BeginStop() = 0;
};

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// Likes, dislikes and custom card changes: what the per-address write rate counts.
bool IsWrite(std::string_view method, std::string_view target) {
    if (method != "POST") return false;
    const std::optional<Endpoint> endpoint = EndpointForPath(PathOfTarget(target));
    return endpoint == Endpoint::StatementPost || endpoint == Endpoint::CardInsert;
}

ClientKey KeyOf(const net::ip::address& address) {
    ClientKey key{};
    if (address.is_v6() && !address.to_v6().is_v4_mapped()) {
        const auto bytes = address.to_v6().to_bytes();
        std::copy(bytes.begin(), bytes.begin() + 8, key.begin());  // the /64 network
        key[15] = 6;
    } else {
        const auto bytes = address.is_v4()
                               ? address.to_v4().to_bytes()
                               : net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_bytes();
        std::copy(bytes.begin(), bytes.end(), key.begin());
        key[15] = 4;
    }
    return key;
}

}  // namespace

struct HttpServer::Impl {
    Impl(Gateway& gateway, ServerOptions options)
        : options(std::move(options)),
          clients(this->options.limits.perClient),
          router(gateway, this->options.benchFixedAnswer),
          threadCount(this->options.threads ? this->options.threads
                                            : std::max(1u, std::thread::hardware_concurrency())),
          tls(ssl::context::tls_server) {
        for (unsigned i = 0; i < threadCount; ++i) workers.push_back(std::make_unique<Worker>());
    }

    // One thread and its I/O context. The context's concurrency hint of 1
    // tells Asio that one thread runs it; other threads still post to it.
    struct Worker {
        net::io_context io{1};
        // Keeps the thread running until Wait() ends it: between the last
        // connection closing and Stop()'s handlers being posted, the context
        // can have no work, and run() returning then would leave those
        // handlers (and the sessions they hold) unrun until the stop grace.
        std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
        std::thread thread;
        // Requests of this worker's connections that the gateway has not
        // answered yet: the context must outlive them.
        std::atomic<int> pending{0};
    };

    engine::Result<void> Start();
    engine::Result<void> Listen(std::optional<tcp::acceptor>& acceptor, const ListenAddress& address,
                                ListenAddress& bound);
    template <typename Stream>
    net::awaitable<void> AcceptLoop(tcp::acceptor& acceptor);
    net::awaitable<void> TrimLoop();
    bool Register(std::uint64_t& id, const std::shared_ptr<SessionBase>& session);
    void Unregister(std::uint64_t id);
    void Stop();
    void Wait();
    void Log(std::size_t worker, std::string_view method, std::string_view target, int status,
             std::chrono::steady_clock::time_point started) const {
        if (!accessLog) return;
        accessLog->Append(
            worker, FormatAccessLine({method, target, status, std::chrono::steady_clock::now() - started},
                                     std::chrono::system_clock::now()));
    }

    // Declared before the I/O contexts: handlers they still hold when they
    // are destroyed end sessions, which unregister and log here.
    ServerOptions options;
    ClientLimiter clients;
    // Answers written; the trimmer gives memory back once they stop coming.
    std::atomic<std::uint64_t> answered{0};
    Router router;
    std::unique_ptr<StaticFiles> staticFiles;  // with a web root only
    unsigned threadCount;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::unordered_map<std::uint64_t, std::weak_ptr<SessionBase>> sessions;
    std::uint64_t nextSessionId = 0;
    bool stopRequested = false;
    std::atomic<bool> stopping{false};

    std::unique_ptr<BufferedAccessLog> accessLog;

    ssl::context tls;
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t nextWorker = 0;  // the acceptors' worker only
    // On the first worker's context, so declared after the workers.
    std::optional<tcp::acceptor> httpsAcceptor;
    std::optional<tcp::acceptor> httpAcceptor;
    ListenAddress httpsBound;
    std::optional<ListenAddress> httpBound;
    bool running = false;
};

namespace {

// One client connection: plain TCP or TLS over TCP.
template <typename Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    Session(HttpServer::Impl& server, std::size_t worker, tcp::socket socket)
        : server(server), worker(worker), stream(MakeStream(server, std::move(socket))) {}
    ~Session() override {
        if (counted) server.clients.CloseConnection(client);
        server.Unregister(id);
    }

    std::uint64_t& Id() { return id; }
    // The client's address, counted against its connection limit.
    void Count(const ClientKey& key) {
        client = key;
        counted = true;
    }
    net::any_io_executor Executor() { return stream.get_executor(); }

    void BeginStop() override {
        net::post(stream.get_executor(), [self = this->shared_from_this()] { self->StopOnWorker(); });
    }

    static net::awaitable<void> Run(std::shared_ptr<Session> self) { co_await self->Serve(); }

private:
    enum class Phase { Handshake, Idle, Request };

    static Stream MakeStream(HttpServer::Impl& server, tcp::socket socket) {
        if constexpr (kTls) {
            return Stream(std::move(socket), server.tls);
        } else {
            return Stream(std::move(socket));
        }
    }

    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream); }
    const ServerLimits& Limits() const { return server.options.limits; }

    // What a request left the connection in.
    enum class Outcome { KeepOpen, Answered, Gone };

    // Bytes of a next request that have reached us but not the parser: in the
    // socket, in the TLS engine's input, or decrypted and waiting.
    bool BytesWaiting() {
        beast::error_code ec;
        if (Tcp().socket().available(ec) > 0) return true;
        if constexpr (kTls) {
            SSL* tlsState = stream.native_handle();
            if (SSL_has_pending(tlsState) == 1) return true;
            if (BIO* input = SSL_get_rbio(tlsState); input && BIO_ctrl_pending(input) > 0) return true;
        }
        return false;
    }

    // An idle connection with nothing sent is closed now; one that has a
    // request under way (even a partly received one, or one whose handshake
    // is not done) finishes it first. Cancelling, not closing, lets a read
    // that has already taken bytes complete with them.
    void StopOnWorker() {
        stopping = true;
        if (phase == Phase::Idle && !BytesWaiting()) Tcp().cancel();
    }

    net::awaitable<void> Serve() {
        beast::error_code ec;
        auto token = net::redirect_error(net::use_awaitable, ec);
        if constexpr (kTls) {
            phase = Phase::Handshake;
            // Handshakes cost the server more than the client: one address
            // may have only so many under way.
            if (!server.clients.BeginHandshake(client)) {
                Tcp().close();
                co_return;
            }
            struct HandshakeDone {
                ClientLimiter& clients;
                const ClientKey& key;
                ~HandshakeDone() { clients.EndHandshake(key); }
            };
            std::optional<HandshakeDone> handshaking(std::in_place, server.clients, client);
            Tcp().expires_after(Limits().handshakeTimeout);
            co_await stream.async_handshake(ssl::stream_base::server, token);
            handshaking.reset();
            if (ec) {
                Tcp().close();
                co_return;
            }
        }
        Outcome outcome = Outcome::KeepOpen;
        while (outcome == Outcome::KeepOpen) {
            if (buffer.size() == 0) {
                if (stopping && !BytesWaiting()) {
                    outcome = Outcome::Gone;
                    break;
                }
                phase = Phase::Idle;
                Tcp().expires_after(Limits().idleTimeout);
                std::size_t n = co_await stream.async_read_some(buffer.prepare(kReadChunk), token);
                if (ec) {
                    outcome = Outcome::Gone;
                    break;
                }
                buffer.commit(n);
            }
            phase = Phase::Request;
            outcome = co_await ServeOneRequest();
        }
        if (outcome == Outcome::Answered) co_await CloseAfterAnswer();
        Tcp().close();
    }

    // Reads, answers and logs one request.
    net::awaitable<Outcome> ServeOneRequest() {
        beast::error_code ec;
        auto token = net::redirect_error(net::use_awaitable, ec);
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(Limits().maxHeaderBytes));
        parser.body_limit(Limits().maxBodyBytes);

        Tcp().expires_after(Limits().headerTimeout);
        co_await bhttp::async_read_header(stream, buffer, parser, token);
        auto started = std::chrono::steady_clock::now();
        if (ec == bhttp::error::header_limit) co_return co_await Refuse(431, "-", "-", started);
        // The parser compares a declared Content-Length with the limit already.
        if (ec == bhttp::error::body_limit) {
            co_return co_await Refuse(413, View(parser.get().method_string()), View(parser.get().target()),
                                      started);
        }
        if (ec == beast::error::timeout || ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::ssl::error::stream_truncated) {
            co_return Outcome::Gone;  // the client went away or was too slow: no one to answer
        }
        if (ec) co_return co_await Refuse(400, "-", "-", started);

        const auto& header = parser.get();
        std::string method(View(header.method_string()));
        std::string target(View(header.target()));
        if (auto expect = header.find(bhttp::field::expect);
            expect != header.end() && base::EqualsIgnoringCase(View(expect->value()), "100-continue")) {
            bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, header.version()};
            Tcp().expires_after(Limits().writeTimeout);
            co_await bhttp::async_write(stream, proceed, token);
            if (ec) co_return Outcome::Gone;
        }

        Tcp().expires_after(Limits().bodyTimeout);
        co_await bhttp::async_read(stream, buffer, parser, token);
        if (ec == bhttp::error::body_limit) co_return co_await Refuse(413, method, target, started);
        if (ec == beast::error::timeout || ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::ssl::error::stream_truncated) {
            co_return Outcome::Gone;
        }
        if (ec) co_return co_await Refuse(400, method, target, started);

        bhttp::request<bhttp::string_body> request = parser.release();
        if (IsStatic(method, target)) co_return co_await RespondStatic(request, method, target, started);
        if (IsWrite(method, target) && !server.clients.TakeWrite(client, std::chrono::steady_clock::now())) {
            Reply throttled;
            throttled.status = 429;
            throttled.body = "too many writes from this address; try again shortly\n";
            throttled.retryAfterSeconds = 1;
            bool keepAlive = request.keep_alive() && !stopping && !server.stopping.load();
            co_return co_await Respond(throttled, request.version(), keepAlive, method, target, started);
        }
        auto contentType = request.find(bhttp::field::content_type);
        Reply answer = co_await Route(
            {method, target, contentType == request.end() ? std::string_view{} : View(contentType->value()),
             request.body(), client});
        bool keepAlive = request.keep_alive() && !stopping && !server.stopping.load();
        co_return co_await Respond(answer, request.version(), keepAlive, method, target, started);
    }

    // The page's files: what is not an endpoint, read with GET or HEAD.
    bool IsStatic(std::string_view method, std::string_view target) const {
        if (!server.staticFiles || (method != "GET" && method != "HEAD")) return false;
        std::string_view path = PathOfTarget(target);
        return !EndpointForPath(path) && !(server.options.benchFixedAnswer && path == kBenchFixedPath);
    }

    net::awaitable<Outcome> RespondStatic(const bhttp::request<bhttp::string_body>& request,
                                          std::string_view method, std::string_view target,
                                          std::chrono::steady_clock::time_point started) {
        auto field = [&request](bhttp::field name) {
            auto found = request.find(name);
            return found == request.end() ? std::string_view{} : View(found->value());
        };
        StaticAnswer answer = server.staticFiles->Answer({method, target, field(bhttp::field::if_none_match),
                                                          field(bhttp::field::if_modified_since),
                                                          field(bhttp::field::accept_encoding)});
        bhttp::response<bhttp::span_body<const char>> response{static_cast<bhttp::status>(answer.status),
                                                               request.version()};
        for (const auto& [name, value] : answer.headers) response.set(name, value);
        if (answer.body && answer.sendBody) response.body() = {answer.body->data(), answer.body->size()};
        response.keep_alive(request.keep_alive() && !stopping && !server.stopping.load());
        if (answer.status != 304) response.content_length(answer.contentLength);
        bhttp::response_serializer<bhttp::span_body<const char>> serializer{response};
        beast::error_code ec;
        Tcp().expires_after(Limits().writeTimeout);
        if (answer.sendBody)
            co_await bhttp::async_write(stream, serializer, net::redirect_error(net::use_awaitable, ec));
        else
            co_await bhttp::async_write_header(stream, serializer,
                                               net::redirect_error(net::use_awaitable, ec));
        server.Log(worker, method, target, ec ? 0 : answer.status, started);
        server.answered.fetch_add(1, std::memory_order_relaxed);
        if (ec) co_return Outcome::Gone;
        co_return response.keep_alive() ? Outcome::KeepOpen : Outcome::Answered;
    }

    // The router's answer, which the gateway may give from one of its own
    // threads: it is handed back to this connection's worker.
    net::awaitable<Reply> Route(HttpExchange exchange) {
        HttpServer::Impl::Worker& home = *server.workers[worker];
        home.pending.fetch_add(1, std::memory_order_relaxed);
        auto initiate = [this, &exchange, &home](auto handler) {
            auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
            server.router.Answer(exchange, [waiting, executor = stream.get_executor(), &home](Reply answer) {
                net::post(executor,
                          [waiting, answer = std::move(answer)]() mutable { (*waiting)(std::move(answer)); });
                home.pending.fetch_sub(1, std::memory_order_release);
            });
        };
        co_return co_await net::async_initiate<decltype(net::use_awaitable), void(Reply)>(initiate,
                                                                                          net::use_awaitable);
    }

    net::awaitable<Outcome> Respond(Reply& answer, unsigned version, bool keepAlive, std::string_view method,
                                    std::string_view target, std::chrono::steady_clock::time_point started) {
        beast::error_code ec;
        bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(answer.status), version};
        response.set(bhttp::field::content_type, answer.contentType);
        response.set(bhttp::field::cache_control, "no-store");
        if (answer.allowPost) response.set(bhttp::field::allow, "POST");
        if (answer.retryAfterSeconds > 0)
            response.set(bhttp::field::retry_after, std::to_string(answer.retryAfterSeconds));
        response.body() = std::move(answer.body);
        response.keep_alive(keepAlive);
        response.prepare_payload();
        Tcp().expires_after(Limits().writeTimeout);
        co_await bhttp::async_write(stream, response, net::redirect_error(net::use_awaitable, ec));
        server.Log(worker, method, target, ec ? 0 : answer.status, started);
        server.answered.fetch_add(1, std::memory_order_relaxed);
        if (ec) co_return Outcome::Gone;
        co_return keepAlive ? Outcome::KeepOpen : Outcome::Answered;
    }

    // An answer after which the connection closes: the rest of the request
    // cannot be trusted or is not worth reading.
    net::awaitable<Outcome> Refuse(int status, std::string_view method, std::string_view target,
                                   std::chrono::steady_clock::time_point started) {
        Reply answer;
        answer.status = status;
        answer.body = status == 413   ? "the form is larger than the server accepts\n"
                      : status == 431 ? "the request header is too large\n"
                                      : "malformed request\n";
        co_return co_await Respond(answer, 11, false, method, target, started);
    }

    // After a last answer, ends the connection so that the peer still reads
    // it: TLS close_notify, then half-close and drain what the peer is still
    // sending (closing with unread input would reset the connection and could
    // drop the answer), all under one deadline. A peer that closes on
    // "Connection: close", as clients do, ends this at once.
    net::awaitable<void> CloseAfterAnswer() {
        beast::error_code ec;
        auto token = net::redirect_error(net::use_awaitable, ec);
        Tcp().expires_after(Limits().closeTimeout);
        if constexpr (kTls) co_await stream.async_shutdown(token);
        if (!Tcp().socket().is_open()) co_return;  // the deadline passed
        ec = {};  // a peer that skipped close_notify or still sends is drained all the same
        beast::error_code ignored;
        Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
        char scratch[4096];
        for (std::size_t drained = 0; !ec && drained < kDrainLimit;) {
            drained += co_await Tcp().async_read_some(net::buffer(scratch), token);
        }
    }

    HttpServer::Impl& server;
    std::size_t worker;
    Stream stream;
    beast::flat_buffer buffer;
    std::uint64_t id = 0;
    ClientKey client{};
    bool counted = false;
    Phase phase = Phase::Handshake;
    bool stopping = false;
};

}  // namespace

engine::Result<void> HttpServer::Impl::Listen(std::optional<tcp::acceptor>& acceptor,
                                              const ListenAddress& address, ListenAddress& bound) {
    beast::error_code ec;
    tcp::endpoint endpoint(net::ip::make_address(address.host, ec), address.port);
    std::string where = FormatUrl("", address).substr(3);
    if (ec) return engine::Error{"cannot listen on " + where + ": " + ec.message()};
    acceptor.emplace(workers.front()->io);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.reset();
        return engine::Error{"cannot listen on " + where + ": " + ec.message()};
    }
    bound = ListenAddress{address.host, acceptor->local_endpoint().port()};
    return {};
}

engine::Result<void> HttpServer::Impl::Start() {
    beast::error_code ec;
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                    ec);
    tls.use_certificate_chain_file(options.certFile.string(), ec);
    if (ec)
        return engine::Error{"cannot load the certificate " + options.certFile.string() + ": " +
                             ec.message()};
    tls.use_private_key_file(options.keyFile.string(), ssl::context::pem, ec);
    if (ec)
        return engine::Error{"cannot load the private key " + options.keyFile.string() + ": " + ec.message()};
    if (SSL_CTX_check_private_key(tls.native_handle()) != 1) {
        return engine::Error{"the private key " + options.keyFile.string() +
                             " does not match the certificate"};
    }
    // Let returning clients resume their TLS session.
    static const unsigned char kSessionContext[] = "fendry-content";
    SSL_CTX_set_session_id_context(tls.native_handle(), kSessionContext, sizeof kSessionContext - 1);

    if (options.webRoot) {
        auto opened = StaticFiles::Open(*options.webRoot);
        if (!opened) return engine::Error{opened.ErrorText()};
        staticFiles = std::move(opened.Value());
    }
    if (auto listened = Listen(httpsAcceptor, options.httpsListen, httpsBound); !listened) return listened;
    if (options.httpListen) {
        httpBound.emplace();
        if (auto listened = Listen(httpAcceptor, *options.httpListen, *httpBound); !listened) {
            httpsAcceptor.reset();
            return listened;
        }
    }

    auto report = [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "contentserver: a listener failed: %s\n", e.what());
        }
    };
    net::co_spawn(httpsAcceptor->get_executor(), AcceptLoop<TlsStream>(*httpsAcceptor), report);
    if (httpAcceptor)
        net::co_spawn(httpAcceptor->get_executor(), AcceptLoop<PlainStream>(*httpAcceptor), report);
    if (options.accessLog)
        accessLog = std::make_unique<BufferedAccessLog>(options.accessLog, workers.size(),
                                                        BufferedAccessLog::Settings{});
    net::co_spawn(workers.front()->io, TrimLoop(), net::detached);
    for (auto& worker : workers) {
        worker->keepRunning.emplace(worker->io.get_executor());
        worker->thread = std::thread([&io = worker->io] { io.run(); });
    }
    running = true;
    return {};
}

template <typename Stream>
net::awaitable<void> HttpServer::Impl::AcceptLoop(tcp::acceptor& acceptor) {
    for (;;) {
        beast::error_code ec;
        const std::size_t worker = nextWorker;
        tcp::socket socket = co_await acceptor.async_accept(workers[worker]->io.get_executor(),
                                                            net::redirect_error(net::use_awaitable, ec));
        if (ec == net::error::operation_aborted || !acceptor.is_open()) co_return;
        if (ec) {
            // Out of descriptors or memory: pause instead of spinning, then go on.
            net::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
            co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
            continue;
        }
        nextWorker = (worker + 1) % workers.size();
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        if (ec) continue;  // gone already
        const ClientKey client = KeyOf(peer.address());
        if (!clients.OpenConnection(client)) continue;  // the address holds its share: closed at once
        socket.set_option(tcp::no_delay(true), ec);
        auto session = std::make_shared<Session<Stream>>(*this, worker, std::move(socket));
        session->Count(client);
        if (!Register(session->Id(), session)) continue;  // stopping or full: the socket closes with it
        net::co_spawn(session->Executor(), Session<Stream>::Run(session), [](std::exception_ptr error) {
            if (!error) return;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "contentserver: a connection failed: %s\n", e.what());
            }
        });
    }
}

// After a burst the allocator keeps the memory its answers took: once a
// second passes without an answer, it is handed back to the system.
net::awaitable<void> HttpServer::Impl::TrimLoop() {
    net::steady_timer tick(workers.front()->io);
    std::uint64_t seen = answered.load(std::memory_order_relaxed);
    bool busySinceTrim = false;
    while (!stopping.load()) {
        tick.expires_after(std::chrono::seconds(1));
        beast::error_code ec;
        co_await tick.async_wait(net::redirect_error(net::use_awaitable, ec));
        if (ec) co_return;
        const std::uint64_t now = answered.load(std::memory_order_relaxed);
        if (now != seen) {
            busySinceTrim = true;
        } else if (busySinceTrim) {
            malloc_trim(0);
            busySinceTrim = false;
        }
        seen = now;
    }
}

bool HttpServer::Impl::Register(std::uint64_t& id, const std::shared_ptr<SessionBase>& session) {
    std::lock_guard lock(mutex);
    if (stopRequested || sessions.size() >= options.limits.maxConnections) return false;
    id = ++nextSessionId;
    sessions.emplace(id, session);
    return true;
}

void HttpServer::Impl::Unregister(std::uint64_t id) {
    if (id == 0) return;  // never registered
    std::lock_guard lock(mutex);
    sessions.erase(id);
    if (sessions.empty()) changed.notify_all();
}

void HttpServer::Impl::Stop() {
    std::vector<std::shared_ptr<SessionBase>> open;
    {
        std::lock_guard lock(mutex);
        if (stopRequested) return;
        stopRequested = true;
        stopping = true;
        for (auto& [id, weak] : sessions) {
            if (auto session = weak.lock()) open.push_back(std::move(session));
        }
        changed.notify_all();
    }
    for (std::optional<tcp::acceptor>* acceptor : {&httpsAcceptor, &httpAcceptor}) {
        if (!*acceptor) continue;
        net::post((*acceptor)->get_executor(), [acceptor] {
            beast::error_code ignored;
            (*acceptor)->close(ignored);
        });
    }
    for (auto& session : open) session->BeginStop();
}

void HttpServer::Impl::Wait() {
    if (!running) return;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopRequested; });
        changed.wait_for(lock, options.limits.stopGrace, [this] { return sessions.empty(); });
    }
    // A request still with the gateway after the grace is answered soon (the
    // gateway's lock wait is short); its answer is posted to its worker's
    // context, which must still be there.
    for (auto& worker : workers) {
        while (worker->pending.load(std::memory_order_acquire) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Every connection has ended; what is left are closed acceptors' handlers.
    // After the grace, the stragglers' handlers are dropped with the contexts.
    for (auto& worker : workers) {
        worker->keepRunning.reset();
        worker->io.stop();
    }
    for (auto& worker : workers) worker->thread.join();
    running = false;
}

HttpServer::HttpServer(Gateway& gateway, ServerOptions options)
    : impl(std::make_unique<Impl>(gateway, std::move(options))) {}

HttpServer::~HttpServer() {
    impl->Stop();
    impl->Wait();
}

engine::Result<void> HttpServer::Start() {
    return impl->Start();
}
ListenAddress HttpServer::HttpsAddress() const {
    return impl->httpsBound;
}
std::optional<ListenAddress> HttpServer::HttpAddress() const {
    return impl->httpBound;
}
void HttpServer::Stop() {
    impl->Stop();
}
void HttpServer::Wait() {
    impl->Wait();
}

std::size_t HttpServer::OpenConnections() const {
    std::lock_guard lock(impl->mutex);
    return impl->sessions.size();
}

}  // namespace server::http
