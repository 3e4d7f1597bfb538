// How a request is held to its limits while it is read: the header's and the
// body's, and the bound of the buffer it is read into, which keeps a trailer
// or a chunk's header line to about the header's size. The connection's
// session and the fuzz target read requests with these same settings.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <cstdint>

namespace server::http {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The most one read of a request takes from the connection.
inline constexpr std::size_t kReadChunk = 16 * 1024;

// Holds a header or a trailer (each within the header limit) and a read
// beyond it: a longer element fails the read with buffer_overflow instead of
// growing the buffer without end (or, past 64 KiB in one field, making the
// parser throw).
inline boost::beast::flat_buffer RequestBuffer(std::size_t maxHeaderBytes) {
    return boost::beast::flat_buffer(maxHeaderBytes + kReadChunk);
}

inline void LimitParser(RequestParser& parser, std::size_t maxHeaderBytes, std::size_t maxBodyBytes) {
    parser.header_limit(static_cast<std::uint32_t>(maxHeaderBytes));
    parser.body_limit(maxBodyBytes);
}

// The bytes of a message's fields, the header's and the trailer's together:
// a chunked request is answered 431 when they pass the header limit.
template <typename Fields>
std::size_t FieldBytes(const Fields& fields) {
    std::size_t bytes = 0;
    for (const auto& field : fields) bytes += field.name_string().size() + field.value().size() + 4;
    return bytes;
}

}  // namespace server::http
