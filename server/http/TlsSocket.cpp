// TLS straight on the socket; see TlsSocket.h.
#include "server/http/TlsSocket.h"

#include <boost/asio/ssl/error.hpp>

#include <openssl/bio.h>
#include <openssl/err.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace server::http {

namespace {

// Carries TLS records between OpenSSL and a non-blocking socket, and turns the outcome of each SSL
// call into a wait or an end. The constructor ties descriptor, BIO and SSL state together; OpenSSL
// then calls the read and write callbacks from inside its own calls. A callback that would block
// sets a retry flag, which Interpret sees as a wait for the socket.
int Descriptor(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

// What OpenSSL's socket BIO does, but with send(MSG_NOSIGNAL): a peer that
// has gone must not raise SIGPIPE in a process that has not ignored it.
int SocketWrite(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::send(Descriptor(bio), data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            *written = static_cast<std::size_t>(n);
            return 1;
        }
        if (errno == EINTR) continue;
        // Without this flag the 0 below would count as a failed connection instead of
        // SSL_ERROR_WANT_WRITE.
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
        return 0;
    }
}

int SocketRead(BIO* bio, char* data, std::size_t size, std::size_t* read) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::recv(Descriptor(bio), data, size, 0);
        if (n > 0) {
            *read = static_cast<std::size_t>(n);
            return 1;
        }
        if (n == 0) return 0;  // the peer closed
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
        return 0;
    }
}

long SocketControl(BIO*, int command, long, void*) {
    // OpenSSL flushes after handshake messages and takes 0 as failure; nothing is buffered here,
    // so there is nothing to do.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "content server socket");
        BIO_meth_set_write_ex(m, SocketWrite);
        BIO_meth_set_read_ex(m, SocketRead);
        BIO_meth_set_ctrl(m, SocketControl);
        BIO_meth_set_create(m, [](BIO* bio) {
            // OpenSSL refuses to read or write through a BIO not marked initialised.
            BIO_set_init(bio, 1);
            return 1;
        });
        return m;
    }();
    return method;
}

}  // namespace

TlsSocket::TlsSocket(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context)
    : tcp(std::move(socket)), ssl(SSL_new(context.native_handle())) {
    error_code ignored;
    // A blocking recv would hold up the executor's thread instead of returning EAGAIN.
    tcp.native_non_blocking(true, ignored);
    BIO* bio = BIO_new(SocketMethod());
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(tcp.native_handle())));
    // Passing one BIO for both directions hands over a single reference, which SSL_free releases;
    // the descriptor still belongs to tcp.
    SSL_set_bio(ssl.get(), bio, bio);
    SSL_set_accept_state(ssl.get());
}

TlsSocket::~TlsSocket() = default;

// Must follow the SSL call on the same thread, as it reads that thread's errno and error queue. An
// SSL_accept that finds no data gives -1, then SSL_ERROR_WANT_READ, then WaitRead.
TlsSocket::Next TlsSocket::Interpret(int result, error_code& ec) {
    const int error = SSL_get_error(ssl.get(), result);
    switch (error) {
        case SSL_ERROR_WANT_READ:
            return Next::WaitRead;
        case SSL_ERROR_WANT_WRITE:
            return Next::WaitWrite;
        case SSL_ERROR_ZERO_RETURN:
            ec = boost::asio::error::eof;
            break;
        case SSL_ERROR_SYSCALL:
            // No error queued: the peer closed without close_notify.
            ec = errno != 0 ? error_code(errno, boost::system::system_category())
                            : error_code(boost::asio::ssl::error::stream_truncated);
            break;
        default: {
            const unsigned long queued = ERR_get_error();
            ec = ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING
                     ? error_code(boost::asio::ssl::error::stream_truncated)
                     : error_code(static_cast<int>(queued), boost::asio::error::get_ssl_category());
            break;
        }
    }
    // The queue is shared by every connection on this thread, so leftovers could distort another's
    // SSL_get_error.
    ERR_clear_error();
    return Next::Done;
}

}  // namespace server::http
