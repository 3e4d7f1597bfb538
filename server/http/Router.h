// What the content server answers to one complete request, independent of
// sockets and TLS: the path chooses the endpoint, the method and the form are
// checked, and the decoded fields go to the statement gateway.
#pragma once

#include "server/gateway/Gateway.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server::http {

// The four paths the app posts to.
std::optional<Endpoint> EndpointForPath(std::string_view path);

// Only the path of a request target: what comes before '?'.
std::string_view PathOfTarget(std::string_view target);

inline constexpr std::string_view kBenchFixedPath = "/bench/fixed";
inline constexpr std::string_view kHealthPath = "/healthz";

struct HttpExchange {
    std::string_view method;
    std::string_view target;       // as sent, with any query string
    std::string_view contentType;  // empty when the request has none
    std::string_view body;
    ClientKey client{};  // who sent it, for what the gateway counts per client
    // Header fields the operators' dashboard reads; empty when not sent.
    std::string_view cookie;
    std::string_view host;
    std::string_view origin;
};

// What answers every request of a listener in place of the Router (the
// operators' dashboard): `done` is called once with the answer, from any
// thread. The exchange's text is not used after it returns.
using RequestHandler = std::function<void(const HttpExchange& exchange, std::function<void(Reply)> done)>;

class Router {
public:
    // benchFixedAnswer: when given, "/bench/fixed" answers it to any valid
    // form, as the benchmark's measure of the HTTP layer alone.
    Router(Gateway& gateway, std::optional<std::string> benchFixedAnswer);

    // Calls `done` once with the answer: at once for what the router answers
    // itself, later and from another thread for what goes to the gateway.
    // The exchange's text is not used after Answer returns.
    using Done = std::function<void(Reply)>;
    void Answer(const HttpExchange& exchange, Done done) const;

private:
    void AnswerHealth(const HttpExchange& exchange, Done done) const;
    Gateway& gateway;
    std::optional<std::string> benchFixedAnswer;
};

}  // namespace server::http
