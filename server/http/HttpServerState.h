// What the listener (HttpServer.cpp) and the connections' sessions
// (HttpSession.cpp) share: the server's state, its workers and the register
// of open connections. Private to those two files.
#pragma once

#include <utility>  // before Asio: Boost 1.74's awaitable.hpp needs std::exchange

#include "server/http/HttpServer.h"

#include "server/http/Router.h"
#include "server/http/StaticFiles.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server::http {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

// One open connection, as the listener sees it.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Called from any thread; the session acts on its own worker: a
    // connection that is idle closes now, one with a request under way
    // closes after answering it.
    virtual void BeginStop() = 0;

    // Since when the connection has waited for a request, in steady clock
    // ticks; 0 while it is in its handshake or a request. Read by the
    // listener, under its lock, to choose whom to close at the cap.
    std::atomic<std::int64_t> idleSince{0};
};

struct HttpServer::Impl {
    Impl(Gateway& gateway, ServerOptions options)
        : options(std::move(options)),
          clients(this->options.limits.perClient),
          router(gateway, this->options.benchFixedAnswer),
          threadCount(this->options.threads ? this->options.threads
                                            : std::max(1u, std::thread::hardware_concurrency())) {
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
    net::awaitable<void> AcceptLoop(tcp::acceptor& acceptor, bool withTls);
    net::awaitable<void> TrimLoop();
    bool Register(std::uint64_t& id, const std::shared_ptr<SessionBase>& session);
    // At the connection cap: the connection idle the longest, taken out of
    // the register; none when every connection is busy.
    std::shared_ptr<SessionBase> TakeOldestIdle();
    void Unregister(std::uint64_t id);
    void Stop();
    void Wait();
    void Error(const std::string& line) const {
        if (options.errorLog) return options.errorLog(line);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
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
    // Answers written and connections ended; the trimmer gives memory back
    // once they stop coming.
    std::atomic<std::uint64_t> answered{0};
    std::atomic<std::uint64_t> ended{0};
    Router router;
    std::unique_ptr<StaticFiles> staticFiles;  // with a web root only
    unsigned threadCount;
    mutable std::mutex mutex;
    std::condition_variable changed;
    struct Registered {
        std::weak_ptr<SessionBase> session;
        // Valid while registered: a session unregisters, under the lock, before
        // it is gone.
        SessionBase* raw;
    };
    std::unordered_map<std::uint64_t, Registered> sessions;
    std::uint64_t nextSessionId = 0;
    bool stopRequested = false;
    std::atomic<bool> stopping{false};

    std::unique_ptr<BufferedLog> accessLog;
    // Connections closed at the cap to make room for new ones.
    std::atomic<std::uint64_t> evicted{0};

    // The context new handshakes take. A reload puts a new one in its place;
    // a connection's SSL holds its own reference to the context it began
    // with, so open connections carry on with the old pair.
    std::shared_ptr<ssl::context> TlsContext() const {
        std::lock_guard lock(tlsMutex);
        return tls;
    }
    engine::Result<void> ReloadCertificate();
    mutable std::mutex tlsMutex;
    std::shared_ptr<ssl::context> tls;
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t nextWorker = 0;  // the acceptors' worker only
    // On the first worker's context, so declared after the workers.
    std::optional<tcp::acceptor> httpsAcceptor;
    std::optional<tcp::acceptor> httpAcceptor;
    ListenAddress httpsBound;
    std::optional<ListenAddress> httpBound;
    bool running = false;
};

// Takes a new connection from the address `client` (already counted against
// its limit) onto worker `worker`'s context: registers it and starts its
// session, or closes it when the server is stopping or full.
void ServeConnection(HttpServer::Impl& server, std::size_t worker, tcp::socket socket,
                     const ClientKey& client, bool withTls);

}  // namespace server::http
