// Scripted server on Boost.Beast and Asio: one coroutine per connection on a
// single I/O thread, TLS through OpenSSL when a certificate is given.
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp needs std::exchange

#include "common/ScriptedHttpsServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

// The -1 for other characters lets DecodeComponent tell a real escape from a stray percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one form name or value: "a%2Fb+c" becomes "a/b c", as 2 * 16 + 15 is 47, the slash. A
// malformed or cut-off escape, as in "100%" or "%zz", is kept as it stands.
std::string DecodeComponent(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Splits before decoding, so an escaped & or = stays inside its value. Order and duplicates are
// kept, and only the first = divides a pair: "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y).
std::vector<std::pair<std::string, std::string>> DecodeFormBody(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> form;
    std::string_view rest = body;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) {
            form.emplace_back(DecodeComponent(pair), "");
        } else {
            form.emplace_back(DecodeComponent(pair.substr(0, eq)), DecodeComponent(pair.substr(eq + 1)));
        }
    }
    return form;
}

// Members are destroyed in reverse order, so io, declared first, outlives the acceptor built on
// it. The thread must be joined before that, which the server's destructor does.
struct ScriptedHttpsServer::Impl {
    net::io_context io{1};
    ssl::context tlsContext{ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::thread thread;
};

namespace {

template <typename Stream>
net::awaitable<void> Serve(Stream& stream, std::function<ScriptedResponse(ReceivedRequest)> answer) {
    // Kept across the loop because a read may already take in bytes of the next request on the
    // connection. The parser is made anew, as one parser handles one message.
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        // Raises the limit to 64 MiB; a longer body makes the read fail, which ends the connection
        // without an answer.
        parser.body_limit(64 * 1024 * 1024);
        beast::error_code ec;
        co_await bhttp::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
        if (ec) co_return;
        auto& message = parser.get();
        ReceivedRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message) {
            std::string name(field.name_string());
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Names are stored in lower case, so tests look them up that way whatever the client
            // sent. Of repeated headers the last value stays.
            request.headers[name] = std::string(field.value());
        }
        request.body = message.body();
        request.form = DecodeFormBody(request.body);
        const bool keepAlive = message.keep_alive();
        // This call runs on the single I/O thread, so a responder that blocks holds up every
        // connection. The delay below suspends only this coroutine, and it comes before the faults
        // too, so a connection can be held open and then dropped.
        const ScriptedResponse response = answer(std::move(request));

        if (response.delay.count() > 0) {
            net::steady_timer timer(co_await net::this_coro::executor);
            timer.expires_after(response.delay);
            co_await timer.async_wait(net::redirect_error(net::use_awaitable, ec));
        }
        if (response.fault == ScriptedResponse::Fault::CloseWithoutAnswer) co_return;

        if (response.fault == ScriptedResponse::Fault::CutBody) {
            // Content-Length promises the whole body but only half follows: for 10 bytes it says
            // 10 and sends 5. An empty body has nothing to cut.
            const std::string head = "HTTP/1.1 " + std::to_string(response.status) +
                                     " Scripted\r\nContent-Type: " + response.contentType +
                                     "\r\nContent-Length: " + std::to_string(response.body.size()) +
                                     "\r\n\r\n" + response.body.substr(0, response.body.size() / 2);
            co_await net::async_write(stream, net::buffer(head), net::redirect_error(net::use_awaitable, ec));
            co_return;
        }
        if (response.fault == ScriptedResponse::Fault::Endless) {
            const std::string head = "HTTP/1.1 " + std::to_string(response.status) +
                                     " Scripted\r\nContent-Type: " + response.contentType +
                                     "\r\nConnection: close\r\n\r\n";
            co_await net::async_write(stream, net::buffer(head), net::redirect_error(net::use_awaitable, ec));
            const std::string piece = response.body.empty() ? std::string(16 * 1024, '[') : response.body;
            // With no Content-Length, the client cannot tell the end until the connection closes.
            // Sending stops when a write fails, usually because the client has left, or at 256
            // MiB, which is 16384 of the default 16 KiB pieces. The pace, when set, is a pause
            // before each piece.
            for (std::size_t sent = 0; !ec && sent < (std::size_t{256} << 20); sent += piece.size()) {
                if (response.pace.count() > 0) {
                    net::steady_timer timer(co_await net::this_coro::executor);
                    timer.expires_after(response.pace);
                    co_await timer.async_wait(net::redirect_error(net::use_awaitable, ec));
                }
                co_await net::async_write(stream, net::buffer(piece),
                                          net::redirect_error(net::use_awaitable, ec));
            }
            co_return;
        }
        bhttp::response<bhttp::string_body> reply{static_cast<bhttp::status>(response.status), 11};
        reply.set(bhttp::field::content_type, response.contentType);
        reply.body() = response.body;
        reply.keep_alive(keepAlive);
        // Sets Content-Length from the body, so it has to come after the body is filled in.
        reply.prepare_payload();
        co_await bhttp::async_write(stream, reply, net::redirect_error(net::use_awaitable, ec));
        if (ec || !keepAlive) co_return;
    }
}

// The stream lives in this coroutine's frame and Serve borrows it, which holds because Serve is
// awaited to its end. The context is borrowed too and has to outlive the connection.
net::awaitable<void> ServeTls(tcp::socket socket, ssl::context& context,
                              std::function<ScriptedResponse(ReceivedRequest)> answer) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), context);
    beast::error_code ec;
    co_await stream.async_handshake(ssl::stream_base::server, net::redirect_error(net::use_awaitable, ec));
    if (ec) co_return;  // a client that refused the certificate
    co_await Serve(stream, std::move(answer));
    beast::get_lowest_layer(stream).socket().close(ec);
}

net::awaitable<void> ServePlain(tcp::socket socket, std::function<ScriptedResponse(ReceivedRequest)> answer) {
    beast::tcp_stream stream(std::move(socket));
    co_await Serve(stream, std::move(answer));
    beast::error_code ec;
    stream.socket().close(ec);
}

}  // namespace

ScriptedHttpsServer::ScriptedHttpsServer(const TestCertificate& certificate)
    : ScriptedHttpsServer(&certificate, true) {}

std::unique_ptr<ScriptedHttpsServer> ScriptedHttpsServer::Plain() {
    return std::unique_ptr<ScriptedHttpsServer>(new ScriptedHttpsServer(nullptr, false));
}

// By the time this returns the port is known and listening, so a client may connect at once. A
// null certificate is allowed only with useTls false, which skips the branch that reads it.
ScriptedHttpsServer::ScriptedHttpsServer(const TestCertificate* certificate, bool useTls)
    : impl(std::make_unique<Impl>()), tls(useTls) {
    if (tls) {
        beast::error_code ec;
        impl->tlsContext.use_certificate_chain_file(certificate->certFile.string(), ec);
        // The key is tried only after the certificate loaded, so the message printed tells of the
        // first failure.
        if (!ec) impl->tlsContext.use_private_key_file(certificate->keyFile.string(), ssl::context::pem, ec);
        if (ec) {
            std::fprintf(stderr, "ScriptedHttpsServer: cannot load the certificate: %s\n",
                         ec.message().c_str());
            std::abort();
        }
    }
    // Port 0 lets the system pick a free one, which is read back after the bind, so test programs
    // running side by side do not collide.
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    impl->acceptor.open(endpoint.protocol());
    impl->acceptor.bind(endpoint);
    impl->acceptor.listen();
    port = impl->acceptor.local_endpoint().port();

    auto answer = [this](ReceivedRequest request) { return Answer(request); };
    // The accept loop hands each socket to a coroutine of its own and goes straight back to
    // accepting, so a delayed answer does not keep other clients waiting. co_spawn keeps the
    // lambda, and so its captures, alive while the loop runs.
    net::co_spawn(
        impl->io,
        [this, answer]() -> net::awaitable<void> {
            for (;;) {
                beast::error_code ec;
                tcp::socket socket =
                    co_await impl->acceptor.async_accept(net::redirect_error(net::use_awaitable, ec));
                if (ec) co_return;
                if (tls) {
                    net::co_spawn(impl->io, ServeTls(std::move(socket), impl->tlsContext, answer),
                                  net::detached);
                } else {
                    net::co_spawn(impl->io, ServePlain(std::move(socket), answer), net::detached);
                }
            }
        },
        net::detached);
    // Started last: run returns as soon as there is no work, and by now the accept loop is queued.
    impl->thread = std::thread([this] { impl->io.run(); });
}

ScriptedHttpsServer::~ScriptedHttpsServer() {
    // Stopping abandons waiting connections and timers, but a handler already running finishes
    // first. The join has to come before the members go, since that handler may still be using
    // them through Answer.
    impl->io.stop();
    impl->thread.join();
}

std::string ScriptedHttpsServer::BaseUrl() const {
    return std::string(tls ? "https" : "http") + "://localhost:" + std::to_string(port);
}

void ScriptedHttpsServer::Script(ScriptedResponse response) {
    std::lock_guard lock(mutex);
    script.push_back(std::move(response));
}

// The path must be given without a query, because Answer cuts the query off before looking it up.
// Several responses for one path are used up in the order they were added.
void ScriptedHttpsServer::ScriptFor(const std::string& path, ScriptedResponse response) {
    std::lock_guard lock(mutex);
    pathScripts[path].push_back(std::move(response));
}

void ScriptedHttpsServer::SetResponder(std::function<ScriptedResponse(const ReceivedRequest&)> value) {
    std::lock_guard lock(mutex);
    responder = std::move(value);
}

void ScriptedHttpsServer::SetDefault(ScriptedResponse response) {
    std::lock_guard lock(mutex);
    fallback = std::move(response);
}

// Returns a copy, since the I/O thread may add a request as soon as the lock is released.
std::vector<ReceivedRequest> ScriptedHttpsServer::Received() const {
    std::lock_guard lock(mutex);
    return received;
}

size_t ScriptedHttpsServer::ReceivedCount() const {
    std::lock_guard lock(mutex);
    return received.size();
}

// Picks the first source that has something: the queue for the path, the common queue, the
// responder, then the fallback. Queued responses serve one request each. The request is recorded
// first, so it counts even when its answer is a fault, and a responder finds it among those
// received.
ScriptedResponse ScriptedHttpsServer::Answer(const ReceivedRequest& request) {
    std::function<ScriptedResponse(const ReceivedRequest&)> ask;
    {
        std::lock_guard lock(mutex);
        received.push_back(request);
        // "/pay?id=7" gives "/pay"; without a question mark, find returns npos and the whole
        // target is kept.
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (auto it = pathScripts.find(path); it != pathScripts.end() && !it->second.empty()) {
            ScriptedResponse response = std::move(it->second.front());
            it->second.pop_front();
            return response;
        }
        if (!script.empty()) {
            ScriptedResponse response = std::move(script.front());
            script.pop_front();
            return response;
        }
        if (!responder) return fallback;
        // The copy keeps the function alive during the call even if SetResponder replaces it
        // meanwhile.
        ask = responder;
    }
    // Outside the lock: a responder may look at what was received.
    return ask(request);
}
