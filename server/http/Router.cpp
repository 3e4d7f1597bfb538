// Routing and form checks of the content endpoints; see Router.h.
#include "server/http/Router.h"

#include "base/Protocol.h"
#include "base/Text.h"
#include "server/http/FormDecoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <exception>
#include <memory>
#include <utility>

namespace server::http {

namespace {

struct Route {
    std::string_view path;
    Endpoint endpoint;
};

constexpr std::array kRoutes{
    Route{base::kContentPath, Endpoint::Content},
    Route{base::kStatementPostPath, Endpoint::StatementPost},
    Route{base::kInsertPath, Endpoint::CardInsert},
    Route{base::kSoftPath, Endpoint::Soft},
};

Reply Plain(int status, std::string text) {
    Reply answer;
    answer.status = status;
    answer.body = std::move(text);
    return answer;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A request without a content type is read as a form too: the body is then
// checked like any other.
bool IsFormContentType(std::string_view contentType) {
    std::string_view mediaType = Trim(contentType.substr(0, contentType.find(';')));
    return mediaType.empty() || base::EqualsIgnoringCase(mediaType, "application/x-www-form-urlencoded");
}

}  // namespace

std::optional<Endpoint> EndpointForPath(std::string_view path) {
    for (const Route& route : kRoutes) {
        if (route.path == path) return route.endpoint;
    }
    return std::nullopt;
}

std::string_view PathOfTarget(std::string_view target) {
    return target.substr(0, target.find('?'));
}

// For a load balancer: 200 while the store answers a trivial query ("ok", or
// "degraded: why" when it serves with less help than configured), 503 (and
// Retry-After) otherwise. The gateway answers from its own threads.
void Router::AnswerHealth(const HttpExchange& exchange, Done done) const {
    if (exchange.method != "GET") return done(Plain(405, "only GET is accepted here\n"));
    gateway.Health([store = &gateway, done = std::move(done)](bool healthy) {
        if (healthy) {
            // Still 200: the instance answers every request, only with less help.
            const std::string degraded = store->Degraded();
            return done(Plain(200, degraded.empty() ? "ok\n" : "degraded: " + degraded + "\n"));
        }
        Reply answer = Plain(503, "the database is unavailable\n");
        answer.retryAfterSeconds = 1;
        done(std::move(answer));
    });
}

Router::Router(Gateway& gateway, std::optional<std::string> benchFixedAnswer)
    : gateway(gateway), benchFixedAnswer(std::move(benchFixedAnswer)) {}

void Router::Answer(const HttpExchange& exchange, Done done) const {
    std::string_view path = PathOfTarget(exchange.target);
    if (path == kHealthPath) return AnswerHealth(exchange, std::move(done));
    std::optional<Endpoint> endpoint = EndpointForPath(path);
    bool fixed = benchFixedAnswer && path == kBenchFixedPath;
    if (!endpoint && !fixed) return done(Plain(404, "not found\n"));
    if (exchange.method != "POST") {
        Reply answer = Plain(405, "only POST is accepted here\n");
        answer.allowPost = true;
        return done(std::move(answer));
    }
    if (!IsFormContentType(exchange.contentType)) {
        return done(Plain(415, "the body must be application/x-www-form-urlencoded\n"));
    }
    base::Result<FormFields> form = DecodeForm(exchange.body);
    if (!form) return done(Plain(400, form.ErrorText() + "\n"));
    std::optional<std::string_view> query = form.Value().Find("query");
    if (!query) return done(Plain(400, "the form has no field \"query\"\n"));

    if (fixed) {
        Reply answer;
        answer.body = *benchFixedAnswer;
        answer.contentType = "application/json";
        return done(std::move(answer));
    }
    std::optional<std::string_view> rownbr = form.Value().Find("rownbr");
    // Whether `done` was called, so that a fault thrown after the gateway
    // answered is not answered twice.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto deliver = [answered, done](Reply reply) {
        if (answered->exchange(true)) return;
        done(std::move(reply));
    };
    try {
        gateway.SubmitFrom(exchange.client, *endpoint, std::string(*query),
                           rownbr ? std::optional<std::string>(*rownbr) : std::nullopt, deliver);
    } catch (const std::exception&) {
        // The gateway reports expected failures as replies; anything thrown is
        // a fault, answered without detail and logged by the caller's status.
        if (!answered->exchange(true)) done(Plain(500, "internal error\n"));
    }
}

}  // namespace server::http
