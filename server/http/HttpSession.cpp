// One client connection of the content server, on Boost.Beast and Asio with
// OpenSSL: the TLS handshake, then per request: idle (waiting for its first
// byte), header, body, handling, writing, each phase under its own deadline.
// Stopping closes a connection that is idle and lets one with a request
// under way finish it.
//
// Why Beast and not Debian's cpp-httplib: that one is a compiled library whose
// 8 KiB limit on URL-encoded forms cannot be raised from our code (our forms
// go up to 64 KiB), it holds one thread per connection (a thousand idle
// keep-alive clients would hold a thousand threads), and it serves only a few
// hundred requests a second unless TCP_NODELAY is set. Here every connection
// is a coroutine, the I/O is asynchronous, and each phase of a request has its
// own deadline, so idle or slow clients cost memory, not threads.
#include "server/http/HttpServerState.h"

#include "server/http/RequestLimits.h"
#include "server/http/TlsSocket.h"

#include "base/Text.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <openssl/ssl.h>

#include <exception>
#include <type_traits>

namespace server::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {

using TlsStream = TlsSocket;
using PlainStream = tcp::socket;

// What an idle connection waits with: a request's first bytes, grown as the
// request needs. Small, because thousands of connections wait at once.
constexpr std::size_t kIdleRead = 1024;
constexpr std::size_t kDrainLimit = 256 * 1024;

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// Likes, dislikes and custom card changes: what the per-address write rate counts.
bool IsWrite(std::string_view method, std::string_view target) {
    if (method != "POST") return false;
    const std::optional<Endpoint> endpoint = EndpointForPath(PathOfTarget(target));
    return endpoint == Endpoint::StatementPost || endpoint == Endpoint::CardInsert;
}

// One client connection: plain TCP or TLS over TCP.
template <typename Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    Session(HttpServer::Impl& server, std::size_t worker, tcp::socket socket)
        : server(server),
          worker(worker),
          stream(MakeStream(server, std::move(socket))),
          deadline(stream.get_executor()),
          buffer(RequestBuffer(server.options.limits.maxHeaderBytes)) {}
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

    // No fault of one connection ends the others: what it throws is logged
    // and the connection closed.
    static net::awaitable<void> Run(std::shared_ptr<Session> self) {
        try {
            co_await self->Serve();
        } catch (const std::exception& e) {
            self->server.Error(std::string("contentserver: a connection failed and was closed: ") + e.what());
            self->Close();
        }
    }

private:
    enum class Phase { Handshake, Idle, Request };

    static Stream MakeStream(HttpServer::Impl& server, tcp::socket socket) {
        if constexpr (kTls) {
            return Stream(std::move(socket), *server.TlsContext());
        } else {
            return Stream(std::move(socket));
        }
    }

    tcp::socket& Socket() {
        if constexpr (kTls)
            return stream.socket();
        else
            return stream;
    }
    // Closes the connection once `limit` passes from now, whatever it is
    // doing then; its operations end with an error.
    void ExpiresAfter(std::chrono::milliseconds limit) {
        deadline.expires_after(limit);
        // Weak: an expiry already queued may run after the session has ended.
        deadline.async_wait([weak = this->weak_from_this()](beast::error_code ec) {
            auto self = weak.lock();
            if (ec || !self) return;  // re-armed, or the session is gone
            beast::error_code ignored;
            self->Socket().close(ignored);
        });
    }
    void Close() {
        deadline.cancel();
        beast::error_code ignored;
        Socket().close(ignored);
    }
    const ServerLimits& Limits() const { return server.options.limits; }

    // What a request left the connection in.
    enum class Outcome { KeepOpen, Answered, Gone };

    // Bytes of a next request that have reached us but not the parser: in the
    // socket, in the TLS engine's input, or decrypted and waiting.
    bool BytesWaiting() {
        beast::error_code ec;
        if (Socket().available(ec) > 0) return true;
        if constexpr (kTls) {
            if (SSL_has_pending(stream.native_handle()) == 1) return true;
        }
        return false;
    }

    // An idle connection with nothing sent is closed now; one that has a
    // request under way (even a partly received one, or one whose handshake
    // is not done) finishes it first. Cancelling, not closing, lets a read
    // that has already taken bytes complete with them.
    void StopOnWorker() {
        stopping = true;
        beast::error_code ignored;
        if (phase == Phase::Idle && !BytesWaiting()) Socket().cancel(ignored);
    }

    net::awaitable<void> Serve() {
        beast::error_code ec;
        auto token = net::redirect_error(net::use_awaitable, ec);
        if constexpr (kTls) {
            phase = Phase::Handshake;
            // Handshakes cost the server more than the client: one address
            // may have only so many under way.
            if (!server.clients.BeginHandshake(client)) {
                Close();
                co_return;
            }
            struct HandshakeDone {
                ClientLimiter& clients;
                const ClientKey& key;
                ~HandshakeDone() { clients.EndHandshake(key); }
            };
            std::optional<HandshakeDone> handshaking(std::in_place, server.clients, client);
            ExpiresAfter(Limits().handshakeTimeout);
            co_await stream.async_handshake(token);
            handshaking.reset();
            if (ec) {
                Close();
                co_return;
            }
        }
        Outcome outcome = Outcome::KeepOpen;
        for (bool first = true; outcome == Outcome::KeepOpen; first = false) {
            if (buffer.size() == 0) {
                if (stopping && !BytesWaiting()) {
                    outcome = Outcome::Gone;
                    break;
                }
                phase = Phase::Idle;
                // What the last request grew is given back while waiting.
                if (buffer.capacity() > kIdleRead) buffer.shrink_to_fit();
                idleSince.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                std::memory_order_relaxed);
                ExpiresAfter(first ? Limits().firstRequestTimeout : Limits().idleTimeout);
                std::size_t n = co_await stream.async_read_some(buffer.prepare(kIdleRead), token);
                idleSince.store(0, std::memory_order_relaxed);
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
        Close();
    }

    // Reads, answers and logs one request.
    net::awaitable<Outcome> ServeOneRequest() {
        beast::error_code ec;
        auto token = net::redirect_error(net::use_awaitable, ec);
        RequestParser parser;
        LimitParser(parser, Limits().maxHeaderBytes, Limits().maxBodyBytes);

        ExpiresAfter(Limits().headerTimeout);
        co_await bhttp::async_read_header(stream, buffer, parser, token);
        auto started = std::chrono::steady_clock::now();
        if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow)
            co_return co_await Refuse(431, "-", "-", started);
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
            ExpiresAfter(Limits().writeTimeout);
            co_await bhttp::async_write(stream, proceed, token);
            if (ec) co_return Outcome::Gone;
        }

        ExpiresAfter(Limits().bodyTimeout);
        co_await bhttp::async_read(stream, buffer, parser, token);
        if (ec == bhttp::error::body_limit) co_return co_await Refuse(413, method, target, started);
        // A chunk's header line or the trailer longer than a header may be.
        if (ec == bhttp::error::buffer_overflow || ec == bhttp::error::header_limit)
            co_return co_await Refuse(431, method, target, started);
        if (ec == beast::error::timeout || ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::ssl::error::stream_truncated) {
            co_return Outcome::Gone;
        }
        if (ec) co_return co_await Refuse(400, method, target, started);
        if (parser.chunked() && FieldBytes(parser.get()) > Limits().maxHeaderBytes)
            co_return co_await Refuse(431, method, target, started);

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
        auto field = [&request](bhttp::field name) {
            auto found = request.find(name);
            return found == request.end() ? std::string_view{} : View(found->value());
        };
        Reply answer = co_await Route({method, target, field(bhttp::field::content_type), request.body(),
                                       client, field(bhttp::field::cookie), field(bhttp::field::host),
                                       field(bhttp::field::origin)});
        bool keepAlive = request.keep_alive() && !stopping && !server.stopping.load();
        co_return co_await Respond(answer, request.version(), keepAlive, method, target, started);
    }

    // The page's files: what is not an endpoint, read with GET or HEAD.
    bool IsStatic(std::string_view method, std::string_view target) const {
        if (!server.staticFiles || (method != "GET" && method != "HEAD")) return false;
        std::string_view path = PathOfTarget(target);
        return !EndpointForPath(path) && path != kHealthPath &&
               !(server.options.benchFixedAnswer && path == kBenchFixedPath);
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
        ExpiresAfter(Limits().writeTimeout);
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
        deadline.cancel();  // the gateway has its own limits; the answer's write sets the next
        HttpServer::Impl::Worker& home = *server.workers[worker];
        home.pending.fetch_add(1, std::memory_order_relaxed);
        auto initiate = [this, &exchange, &home](auto handler) {
            auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
            auto done = [waiting, executor = stream.get_executor(), &home](Reply answer) {
                net::post(executor,
                          [waiting, answer = std::move(answer)]() mutable { (*waiting)(std::move(answer)); });
                home.pending.fetch_sub(1, std::memory_order_release);
            };
            if (server.options.handler)
                server.options.handler(exchange, std::move(done));
            else
                server.router.Answer(exchange, std::move(done));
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
        for (const auto& [name, value] : answer.headers) response.insert(name, value);
        response.body() = std::move(answer.body);
        response.keep_alive(keepAlive);
        response.prepare_payload();
        ExpiresAfter(Limits().writeTimeout);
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
                      : status == 431 ? "the request header or trailer is too large\n"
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
        ExpiresAfter(Limits().closeTimeout);
        if constexpr (kTls) co_await stream.async_shutdown(token);
        if (!Socket().is_open()) co_return;  // the deadline passed
        ec = {};  // a peer that skipped close_notify or still sends is drained all the same
        beast::error_code ignored;
        Socket().shutdown(tcp::socket::shutdown_send, ignored);
        char scratch[4096];
        for (std::size_t drained = 0; !ec && drained < kDrainLimit;) {
            drained += co_await Socket().async_read_some(net::buffer(scratch), token);
        }
    }

    HttpServer::Impl& server;
    std::size_t worker;
    Stream stream;
    net::steady_timer deadline;
    beast::flat_buffer buffer;
    std::uint64_t id = 0;
    ClientKey client{};
    bool counted = false;
    Phase phase = Phase::Handshake;
    bool stopping = false;
};

}  // namespace

void ServeConnection(HttpServer::Impl& server, std::size_t worker, tcp::socket socket,
                     const ClientKey& client, bool withTls) {
    auto start = [&](auto session) {
        session->Count(client);
        if (!server.Register(session->Id(), session)) return;  // stopping or full: the socket closes with it
        net::co_spawn(session->Executor(), std::decay_t<decltype(*session)>::Run(session), net::detached);
    };
    if (withTls)
        start(std::make_shared<Session<TlsStream>>(server, worker, std::move(socket)));
    else
        start(std::make_shared<Session<PlainStream>>(server, worker, std::move(socket)));
}

}  // namespace server::http
