// The exchanges with the content server: which endpoint each one posts to,
// its form fields in order and its time-out, and how its answer is read into
// the caller's list or value, with the log lines each one writes. The
// awaitable operations in ContentServer.h put these together with the HTTP
// client; everything here runs without a network.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/CustomChallenge.h"
#include "app/data/TamskChallenge.h"
#include "app/net/Answers.h"
#include "engine/net/HttpClient.h"

namespace engine {
class Log;
}

namespace net {

enum class Exchange { ContentFetch, CustomFetch, EditorListFetch, StatementPost, CardInsert, SoftFetch };

// Every exchange ends within its time-out and takes at most its body cap;
// beyond either it fails as an exchange without an answer does.
//   The content fetch holds up the start of a round, and the card insert
//   holds up the editor behind the waiting overlay.
inline constexpr double kContentTimeoutSeconds = 6;
//   The others are waited for longer, but never for ever.
inline constexpr double kExchangeTimeoutSeconds = 15;

// The time-outs in force; the configuration may shorten or lengthen them.
struct Timeouts {
    double content = kContentTimeoutSeconds;
    double other = kExchangeTimeoutSeconds;
};

// The largest answer each exchange takes: the card lists at the content
// server's own answer cap, the others a little more than they ever hold
// (an id, "11", a short refusal).
std::size_t MaxBodyBytes(Exchange exchange);

// The endpoint's path (base/Protocol.h).
std::string_view PathOf(Exchange exchange);

// The request: https:// + host (host:port) + the endpoint's path, the field
// "query" holding the statement verbatim, then "rownbr"="1" for the soft
// fetch only. Every endpoint goes over HTTPS, the statement post included: it
// carries the owner condition of a writer's cards. The request carries the
// exchange's time-out and body cap.
engine::HttpRequest MakeRequest(Exchange exchange, std::string_view host, std::string statement,
                                const Timeouts& timeouts = {});

// The result that stands for an exchange that was not sent because no content
// server host is configured: a transport error "No content server host
// configured: " + why.
engine::HttpResult NoHostResult(std::string_view why);

// How a list fetch ended.
enum class FetchOutcome {
    Failed,      // transport error or status >= 400; the list stays empty
    EmptyBody,   // an answer with an empty body (content fetch only)
    Filled,      // the list holds the parsed array, in the server's order
    Unparsable,  // the body is not an array of the records; the list stays as it was
};

// The session's no-content check runs after every outcome but an unparsable
// body, and shows the notice for 4 cards or fewer.
inline constexpr size_t kNoContentMaxCards = 4;
bool NeedsNoContentNotice(FetchOutcome outcome, size_t cardCount);

// Content fetch answer. Logs the error text; or the empty body and
// "Error empty"; or the body. The list is replaced only when the body parses.
FetchOutcome ReadContentAnswer(const engine::HttpResult& result,
                               std::vector<ChallengeClass::TamskChallenge>& list, engine::Log& log);
// Custom fetch answer. Logs the error text or the body; an empty body does
// not parse.
FetchOutcome ReadCustomAnswer(const engine::HttpResult& result,
                              std::vector<CustomChallengeClass::CustomChallenge>& list, engine::Log& log);
// Editor list fetch answer: the cards, none when the exchange failed or the
// body is empty or does not parse. Logs nothing.
std::vector<CustomChallengeClass::CustomChallenge> ReadEditorListAnswer(const engine::HttpResult& result);

// Card insert answer.
struct InsertAnswer {
    bool answered = false;                      // false: the exchange failed
    std::optional<int> id;                      // set when the body reads as an integer
    WriteFailure failure = WriteFailure::None;  // why it failed
};
// Logs "New question id = " followed by the body when answered.
InsertAnswer ReadInsertAnswer(const engine::HttpResult& result, engine::Log& log);

// Share answer: the code the server made, or why there is none (a body that
// is no code counts as refused).
struct ShareAnswer {
    std::optional<std::string> code;
    WriteFailure failure = WriteFailure::None;
};
ShareAnswer ReadShareAnswer(const engine::HttpResult& result);

// Soft fetch answer: logs the error text or the body; true exactly for the
// body "11".
bool ReadSoftFetchAnswer(const engine::HttpResult& result, engine::Log& log);

}  // namespace net
