// The content server's listener: binds the addresses, loads the certificate,
// runs the worker threads, accepts connections and hands each to a session
// (HttpSession.cpp), keeps the register of open connections (closing the one
// idle the longest at the cap), trims the allocator after bursts, and stops
// gracefully.
//
// Each worker thread runs an I/O context of its own, and a connection lives
// all its life on the worker that the acceptor handed it to (in turn, one
// after the other): nothing of a connection is shared between threads, so it
// needs no strand, and the workers share no scheduler lock. One acceptor
// rather than one per worker (SO_REUSEPORT) because the kernel's spread of
// connections over such listeners can put two busy clients on one worker
// while another is idle; handing them round gives each worker its share.
#include "server/http/HttpServerState.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <malloc.h>

#include <charconv>
#include <exception>
#include <utility>

namespace server::http {

namespace beast = boost::beast;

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

namespace {

// A context with the pair loaded and checked against each other; nothing is
// shared with a context already serving.
engine::Result<std::shared_ptr<ssl::context>> LoadTls(const std::filesystem::path& certFile,
                                                      const std::filesystem::path& keyFile) {
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_server);
    beast::error_code ec;
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                     ec);
    tls->use_certificate_chain_file(certFile.string(), ec);
    if (ec) return engine::Error{"cannot load the certificate " + certFile.string() + ": " + ec.message()};
    tls->use_private_key_file(keyFile.string(), ssl::context::pem, ec);
    if (ec && ec.category() == net::error::get_ssl_category() &&
        ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == X509_R_KEY_VALUES_MISMATCH)
        return engine::Error{"the private key " + keyFile.string() + " does not match the certificate " +
                             certFile.string()};
    if (ec) return engine::Error{"cannot load the private key " + keyFile.string() + ": " + ec.message()};
    if (SSL_CTX_check_private_key(tls->native_handle()) != 1) {
        ERR_clear_error();
        return engine::Error{"the private key " + keyFile.string() + " does not match the certificate " +
                             certFile.string()};
    }
    // Let returning clients resume their TLS session.
    static const unsigned char kSessionContext[] = "fendry-content";
    SSL_CTX_set_session_id_context(tls->native_handle(), kSessionContext, sizeof kSessionContext - 1);
    // OpenSSL frees a connection's record buffers (some 34 KB) while it has
    // nothing to read or write: most connections are idle most of the time.
    SSL_CTX_set_mode(tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    // Sessions read the socket through OpenSSL itself: let it take what has
    // arrived in one call rather than a record's header and body in two.
    SSL_CTX_set_read_ahead(tls->native_handle(), 1);
    return tls;
}

}  // namespace

engine::Result<void> HttpServer::Impl::ReloadCertificate() {
    auto loaded = LoadTls(options.certFile, options.keyFile);
    if (!loaded) return engine::Error{loaded.ErrorText()};
    std::shared_ptr<ssl::context> old;
    {
        std::lock_guard lock(tlsMutex);
        old = std::exchange(tls, std::move(loaded.Value()));
    }
    return {};  // `old` goes outside the lock; its connections keep it alive
}

engine::Result<void> HttpServer::Impl::Start() {
    auto loaded = LoadTls(options.certFile, options.keyFile);
    if (!loaded) return engine::Error{loaded.ErrorText()};
    tls = std::move(loaded.Value());

    if (options.webRoot) {
        auto opened = StaticFiles::Open(*options.webRoot, options.hiddenFileNames);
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

    auto report = [this](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Error(std::string("contentserver: a listener failed: ") + e.what());
        }
    };
    net::co_spawn(httpsAcceptor->get_executor(), AcceptLoop(*httpsAcceptor, true), report);
    if (httpAcceptor) net::co_spawn(httpAcceptor->get_executor(), AcceptLoop(*httpAcceptor, false), report);
    if (options.accessLog) {
        BufferedLog::Settings settings;
        settings.report = [this](std::string_view line) {
            Error(std::string(line.substr(0, line.find('\n'))));
        };
        accessLog = std::make_unique<BufferedLog>(options.accessLog, workers.size(), std::move(settings));
    }
    net::co_spawn(workers.front()->io, TrimLoop(), net::detached);
    for (auto& worker : workers) {
        worker->keepRunning.emplace(worker->io.get_executor());
        worker->thread = std::thread([this, &io = worker->io] {
            // A throw from inside an operation's handler (a parser's, say)
            // unwinds out of run(): the handler and the connection it held
            // are gone, the worker goes on with the others.
            for (;;) {
                try {
                    io.run();
                    return;
                } catch (const std::exception& e) {
                    Error(std::string("contentserver: a connection failed and was closed: ") + e.what());
                }
            }
        });
    }
    running = true;
    return {};
}

net::awaitable<void> HttpServer::Impl::AcceptLoop(tcp::acceptor& acceptor, bool withTls) {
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
        ServeConnection(*this, worker, std::move(socket), client, withTls);
    }
}

// After a burst the allocator keeps the memory its answers and connections
// took: once a second passes without an answer or a connection ending, it is
// handed back to the system.
net::awaitable<void> HttpServer::Impl::TrimLoop() {
    net::steady_timer tick(workers.front()->io);
    auto activity = [this] {
        return answered.load(std::memory_order_relaxed) + ended.load(std::memory_order_relaxed);
    };
    std::uint64_t seen = activity();
    bool busySinceTrim = false;
    while (!stopping.load()) {
        tick.expires_after(std::chrono::seconds(1));
        beast::error_code ec;
        co_await tick.async_wait(net::redirect_error(net::use_awaitable, ec));
        if (ec) co_return;
        const std::uint64_t now = activity();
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
    std::shared_ptr<SessionBase> room;
    {
        std::lock_guard lock(mutex);
        if (stopRequested) return false;
        if (sessions.size() >= options.limits.maxConnections) {
            // Idle connections cost little but take a place each: a client
            // with a request to make has the better claim to it.
            room = TakeOldestIdle();
            if (!room) return false;
        }
        id = ++nextSessionId;
        sessions.emplace(id, Registered{session, session.get()});
    }
    if (room) {
        evicted.fetch_add(1, std::memory_order_relaxed);
        room->BeginStop();
    }
    return true;
}

std::shared_ptr<SessionBase> HttpServer::Impl::TakeOldestIdle() {
    auto oldest = sessions.end();
    std::int64_t oldestSince = 0;
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        const std::int64_t since = it->second.raw->idleSince.load(std::memory_order_relaxed);
        if (since != 0 && (oldestSince == 0 || since < oldestSince)) {
            oldest = it;
            oldestSince = since;
        }
    }
    if (oldest == sessions.end()) return nullptr;
    std::shared_ptr<SessionBase> session = oldest->second.session.lock();
    oldest->second.raw->idleSince.store(0, std::memory_order_relaxed);  // not chosen twice
    sessions.erase(oldest);
    return session;
}

void HttpServer::Impl::Unregister(std::uint64_t id) {
    if (id == 0) return;  // never registered
    ended.fetch_add(1, std::memory_order_relaxed);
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
        for (auto& [id, entry] : sessions) {
            if (auto session = entry.session.lock()) open.push_back(std::move(session));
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
engine::Result<void> HttpServer::ReloadCertificate() {
    return impl->ReloadCertificate();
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
