// libFuzzer target for reading requests as a connection does: the header,
// chunked bodies with their extensions and trailers, pipelined requests, and
// the form decoder on each body. The first byte chooses how many bytes each
// read brings (one to a few KiB), the rest is what the client sends. Nothing
// may throw or crash, the request buffer never passes its bound, and what is
// accepted keeps within the limits: the body within its limit, a chunked
// request's fields (header and trailer) judged against the header's, and a
// decoded form no larger than its body.
// Built by scripts/fuzz.sh, not by the normal build.
#include "server/http/FormDecoder.h"
#include "server/http/RequestLimits.h"
#include "server/http/Router.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

namespace bhttp = boost::beast::http;
using namespace server::http;

// Small limits, so that short inputs reach them.
constexpr std::size_t kMaxHeader = 1024;
constexpr std::size_t kMaxBody = 4096;
constexpr int kMaxRequests = 8;

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// One accepted request, as the session would then route it.
void Check(const RequestParser& parser) {
    const auto& request = parser.get();
    Require(request.body().size() <= kMaxBody, "a body over its limit was accepted");
    if (parser.chunked() && FieldBytes(request) > kMaxHeader) return;  // answered 431
    const std::string_view target(request.target().data(), request.target().size());
    const std::string_view path = PathOfTarget(target);
    Require(path.size() <= target.size() && path.find('?') == std::string_view::npos, "a path with a query");
    (void)EndpointForPath(path);
    auto form = DecodeForm(request.body());
    if (!form) return;
    if (auto query = form.Value().Find("query"))
        Require(query->size() <= request.body().size(), "a decoded field larger than its form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t step = 1 + static_cast<std::size_t>(data[0]) * 13;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    boost::beast::flat_buffer buffer = RequestBuffer(kMaxHeader);
    const std::size_t bound = buffer.max_size();
    for (int served = 0; served < kMaxRequests; ++served) {
        RequestParser parser;
        LimitParser(parser, kMaxHeader, kMaxBody);
        for (;;) {
            boost::beast::error_code ec;
            while (buffer.size() > 0 && !parser.is_done()) {
                const std::size_t used = parser.put(buffer.data(), ec);
                buffer.consume(used);
                if (ec == bhttp::error::need_more) {
                    ec = {};
                    break;
                }
                if (ec) return 0;  // refused: 400, 413 or 431, and the connection closes
                if (used == 0) break;
            }
            if (parser.is_done()) break;
            if (input.empty()) {  // the client closed
                parser.put_eof(ec);
                if (ec || !parser.is_done()) return 0;
                break;
            }
            Require(buffer.size() <= bound, "the request buffer passed its bound");
            const std::size_t room = buffer.max_size() - buffer.size();
            if (room == 0) return 0;  // the element is longer than the buffer holds: 431
            const std::size_t n = std::min({step, room, input.size()});
            auto space = buffer.prepare(n);
            std::memcpy(space.data(), input.data(), n);
            buffer.commit(n);
            input.remove_prefix(n);
        }
        Check(parser);
        if (!parser.get().keep_alive()) return 0;
    }
    return 0;
}
