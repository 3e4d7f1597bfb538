// The exchanges with the content server as awaitable operations, for the
// step-wise tasks of the session, the editor and the soft switch:
//
//   engine::Task GameManage::ieLoadContent(int) {
//       auto outcome = co_await net::FetchContent(net::ContentServer(GetEngine()),
//                                                 net::InitQueryString(...), ChallengeList);
//       if (net::NeedsNoContentNotice(outcome, ChallengeList.size())) { ...notice, HideWaiting... }
//   }
//
// Each operation prepares its exchange when it is called (logs what is logged
// before sending, empties the target list) and posts it when awaited. A task
// owned by a screen that is removed meanwhile never resumes, so its list is
// never touched after the screen is gone. With no content server host
// configured an operation sends nothing, logs why, and completes at once as a
// failed exchange.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data/CustomChallenge.h"
#include "app/data/TamskChallenge.h"
#include "app/net/Exchanges.h"
#include "base/Result.h"
#include "engine/net/HttpTask.h"
#include "engine/task/Task.h"

namespace engine {
class Engine;
class Log;
}  // namespace engine

namespace net {

// The content server as a component reaches it through its engine: the HTTP
// client, the log, "host:port" from the configuration (or why there is
// none) and the exchanges' time-outs (the configuration's content_timeout
// and exchange_timeout where it sets them, else the defaults of
// Exchanges.h), read once when it is made.
struct ContentServer {
    explicit ContentServer(engine::Engine& engine);
    ContentServer(engine::HttpClient& http, engine::Log& log, engine::Result<std::string> host,
                  Timeouts timeouts = {})
        : http(&http), log(&log), host(std::move(host)), timeouts(timeouts) {}

    engine::HttpClient* http;
    engine::Log* log;
    engine::Result<std::string> host;
    Timeouts timeouts;
};

// One exchange awaited by a task; its value is what Read makes of the result.
template <typename Value>
class [[nodiscard]] ExchangeAwaiter {
public:
    using Read = std::function<Value(const engine::HttpResult&)>;

    // A request to send through client, or the failed result that stands
    // for one that could not be sent.
    ExchangeAwaiter(engine::HttpClient& client, std::optional<engine::HttpRequest> request,
                    engine::HttpResult unsent, Read read)
        : unsent(std::move(unsent)), read(std::move(read)) {
        if (request) http.emplace(client, std::move(*request));
    }

    bool await_ready() const noexcept { return !http.has_value(); }
    void await_suspend(engine::Task::Handle waiting) { http->await_suspend(waiting); }
    Value await_resume() { return read(http ? http->await_resume() : unsent); }

private:
    std::optional<engine::Http> http;
    engine::HttpResult unsent;
    Read read;
};

// Content fetch of a round: logs the statement, empties list, posts with the
// content time-out (6 seconds), then reads the answer into list (see
// ReadContentAnswer).
ExchangeAwaiter<FetchOutcome> FetchContent(const ContentServer& server, std::string statement,
                                           std::vector<ChallengeClass::TamskChallenge>& list);

// Custom fetch of a game (statement: CustomFetchStatement): empties list,
// posts with the longer time-out of the other exchanges, reads the answer
// into list.
ExchangeAwaiter<FetchOutcome> FetchCustomCards(const ContentServer& server, std::string statement,
                                               std::vector<CustomChallengeClass::CustomChallenge>& list);

// Editor list fetch (statement: EditorListStatement): the writer's cards, none
// when it failed or the body is empty or unreadable. Logs nothing.
ExchangeAwaiter<std::vector<CustomChallengeClass::CustomChallenge>> FetchEditorList(
    const ContentServer& server, std::string statement);

// Card insert (statement: InsertCustomStatement): whether it was answered,
// the id the body holds, or why it failed. It has the content fetch's
// time-out: the editor waits for it behind the overlay.
ExchangeAwaiter<InsertAnswer> InsertCard(const ContentServer& server, std::string statement);

// Share (statement: ShareStatement): the code the server made for the
// writer's cards of one language, or why there is none. It has the content
// fetch's time-out: the editor waits for it behind the overlay.
ExchangeAwaiter<ShareAnswer> ShareCards(const ContentServer& server, std::string statement);

// Soft fetch with the soft statement: true when soft mode is on. Logs the
// error text or the body; the caller sets the flag.
ExchangeAwaiter<bool> FetchSoft(const ContentServer& server);

}  // namespace net
