// TLS on a TCP socket with no buffers of our own: OpenSSL reads and writes
// the socket itself (through a BIO that never raises SIGPIPE), and an
// operation that would block waits for the socket to be ready. An idle
// connection then keeps only OpenSSL's connection state, since its record
// buffers are released while it waits (SSL_MODE_RELEASE_BUFFERS on the
// context); a stream that copies through buffers of its own keeps some 70 KB
// per connection, idle or not.
//
// It meets Beast's AsyncReadStream and AsyncWriteStream. One operation of a
// kind at a time, all on the socket's executor; no SSL call is made once the
// socket is closed (its descriptor may by then be another connection's).
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace server::http {

class TlsSocket {
public:
    using executor_type = boost::asio::any_io_executor;
    using error_code = boost::system::error_code;

    TlsSocket(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context);
    ~TlsSocket();
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    executor_type get_executor() { return tcp.get_executor(); }
    boost::asio::ip::tcp::socket& socket() { return tcp; }
    SSL* native_handle() { return ssl.get(); }

    // The server's side of the handshake.
    template <typename Token>
    auto async_handshake(Token&& token) {
        return Run(
            std::forward<Token>(token), [this] { return SSL_accept(ssl.get()); }, false);
    }

    template <typename MutableBuffers, typename Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        const auto first = FirstOf<boost::asio::mutable_buffer>(buffers);
        return Run(
            std::forward<Token>(token),
            [this, first] {
                std::size_t got = 0;
                const int ok = SSL_read_ex(ssl.get(), first.data(), first.size(), &got);
                return ok == 1 ? static_cast<int>(got) : ok <= 0 ? ok : -1;
            },
            first.size() == 0);
    }

    // Small buffers are gathered into one record, as a client reads a
    // header and a short body best in one.
    template <typename ConstBuffers, typename Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        auto pending = std::make_shared<std::string>();
        auto first = FirstOf<boost::asio::const_buffer>(buffers);
        if (first.size() < kGather && boost::asio::buffer_size(buffers) > first.size()) {
            for (auto it = boost::asio::buffer_sequence_begin(buffers);
                 it != boost::asio::buffer_sequence_end(buffers) && pending->size() < kGather; ++it) {
                const boost::asio::const_buffer piece(*it);
                pending->append(static_cast<const char*>(piece.data()),
                                std::min(piece.size(), kGather - pending->size()));
            }
            first = boost::asio::buffer(*pending);
        }
        return Run(
            std::forward<Token>(token),
            [this, first, pending] {
                std::size_t put = 0;
                const int ok = SSL_write_ex(ssl.get(), first.data(), first.size(), &put);
                return ok == 1 ? static_cast<int>(put) : ok <= 0 ? ok : -1;
            },
            first.size() == 0);
    }

    // Sends close_notify; does not wait for the peer's.
    template <typename Token>
    auto async_shutdown(Token&& token) {
        return Run(
            std::forward<Token>(token),
            [this] {
                const int result = SSL_shutdown(ssl.get());
                return result == 0 ? 1 : result;  // 0: ours is sent, the peer's not yet read
            },
            false);
    }

private:
    static constexpr std::size_t kGather = 16 * 1024;

    // The first buffer of a sequence that is not empty (an empty one if none is).
    template <typename Buffer, typename Buffers>
    static Buffer FirstOf(const Buffers& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const Buffer piece(*it);
            if (piece.size() > 0) return piece;
        }
        return Buffer();
    }

    enum class Next { Done, WaitRead, WaitWrite };
    // What one SSL call's result means: done (with `ec` set on failure) or a wait.
    Next Interpret(int result, error_code& ec);

    // Calls `step` until it completes, waiting for the socket between calls;
    // completes with the bytes it returned. Never completes inside the call
    // that starts it.
    template <typename Token, typename Step>
    auto Run(Token&& token, Step step, bool empty) {
        return boost::asio::async_compose<Token, void(error_code, std::size_t)>(
            [this, step, empty, started = false](auto& self, error_code waited = {}) mutable {
                const bool first = !started;
                started = true;
                error_code ec = waited;
                int result = 0;
                if (!ec && !tcp.is_open()) ec = boost::asio::error::bad_descriptor;
                if (!ec && !empty) {
                    errno = 0;  // what SSL_ERROR_SYSCALL is told apart by
                    ERR_clear_error();
                    result = step();
                    if (result <= 0) {
                        switch (Interpret(result, ec)) {
                            case Next::WaitRead:
                                return tcp.async_wait(boost::asio::ip::tcp::socket::wait_read,
                                                      std::move(self));
                            case Next::WaitWrite:
                                return tcp.async_wait(boost::asio::ip::tcp::socket::wait_write,
                                                      std::move(self));
                            case Next::Done:
                                break;
                        }
                    }
                }
                const std::size_t bytes = ec || result < 0 ? 0 : static_cast<std::size_t>(result);
                if (first) {
                    // Completing now would run the caller's handler inside its own call.
                    auto finish = [self = std::move(self), ec, bytes]() mutable { self.complete(ec, bytes); };
                    return boost::asio::post(tcp.get_executor(), std::move(finish));
                }
                self.complete(ec, bytes);
            },
            token, tcp);
    }

    boost::asio::ip::tcp::socket tcp;
    struct Free {
        void operator()(SSL* state) const { SSL_free(state); }
    };
    std::unique_ptr<SSL, Free> ssl;
};

}  // namespace server::http
