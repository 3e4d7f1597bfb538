// The awaitable exchanges: each prepares its request from the configured
// host and hands the answer to its reader in Exchanges.cpp.
#include "app/net/ContentServer.h"

#include "app/GameConfig.h"
#include "app/net/Statements.h"
#include "engine/Engine.h"
#include "engine/platform/Config.h"
#include "engine/platform/Log.h"

namespace net {
namespace {

// The request, or none and the failure that stands for it when no host is
// configured. Exchanges whose reader logs no failure text say why here, so
// every unsent exchange leaves one clear line.
template <typename Value>
ExchangeAwaiter<Value> Prepare(const ContentServer& server, Exchange exchange, std::string statement,
                               bool readerLogsFailure, typename ExchangeAwaiter<Value>::Read read) {
    // Without a host the awaiter gets no request, so await_ready is true and the reader is handed
    // this failed result without the task suspending.
    if (!server.host) {
        engine::HttpResult unsent = NoHostResult(server.host.ErrorText());
        // A reader that logs failures writes this same text when awaited, so logging it here too
        // would write it twice.
        if (!readerLogsFailure) server.log->Write(unsent.transportError);
        return ExchangeAwaiter<Value>(*server.http, std::nullopt, std::move(unsent), std::move(read));
    }
    // The empty result is never read on this path: with a request present, await_resume takes the
    // answer from the HTTP operation.
    return ExchangeAwaiter<Value>(
        *server.http, MakeRequest(exchange, server.host.Value(), std::move(statement), server.timeouts), {},
        std::move(read));
}

// A host that is set but empty becomes an error, so a host that holds a value is non-empty, as
// MakeRequest asserts.
engine::Result<std::string> HostOf(const engine::Config& config) {
    auto host = GameConfig(config).ContentHost();
    if (host && host.Value().empty()) return engine::Error{"content_host is empty"};
    return host;
}

// Each time-out falls back on its own: with only exchange_timeout set, to 20, other becomes 20 and
// content stays at 6.
Timeouts TimeoutsOf(const engine::Config& configuration) {
    const GameConfig config(configuration);
    Timeouts timeouts;
    timeouts.content = config.ContentTimeout().value_or(timeouts.content);
    timeouts.other = config.ExchangeTimeout().value_or(timeouts.other);
    return timeouts;
}

}  // namespace

// Keeps plain pointers to the engine's HTTP client and log, so the engine must outlive this value
// and the awaiters made from it.
ContentServer::ContentServer(engine::Engine& engine)
    : ContentServer(engine.GetHttp(), engine.GetLog(), HostOf(engine.GetConfig()),
                    TimeoutsOf(engine.GetConfig())) {}

ExchangeAwaiter<FetchOutcome> FetchContent(const ContentServer& server, std::string statement,
                                           std::vector<ChallengeClass::TamskChallenge>& list) {
    // Logged before the statement is moved into the request below.
    server.log->Write(statement);
    // The reader leaves the list alone on failure, so without this a failed fetch would leave the
    // previous round's cards in place.
    list = {};
    // The reader captures this pointer instead of server, which is often a temporary. The list is
    // captured by reference and must live until the awaiter has resumed.
    engine::Log* log = server.log;
    return Prepare<FetchOutcome>(
        server, Exchange::ContentFetch, std::move(statement), true,
        [&list, log](const engine::HttpResult& r) { return ReadContentAnswer(r, list, *log); });
}

ExchangeAwaiter<FetchOutcome> FetchCustomCards(const ContentServer& server, std::string statement,
                                               std::vector<CustomChallengeClass::CustomChallenge>& list) {
    list = {};
    engine::Log* log = server.log;
    return Prepare<FetchOutcome>(
        server, Exchange::CustomFetch, std::move(statement), true,
        [&list, log](const engine::HttpResult& r) { return ReadCustomAnswer(r, list, *log); });
}

ExchangeAwaiter<std::vector<CustomChallengeClass::CustomChallenge>> FetchEditorList(
    const ContentServer& server, std::string statement) {
    // The reader drops failures silently, so Prepare has to log a missing host; otherwise it would
    // look just like a writer without cards.
    return Prepare<std::vector<CustomChallengeClass::CustomChallenge>>(
        server, Exchange::EditorListFetch, std::move(statement), false, &ReadEditorListAnswer);
}

ExchangeAwaiter<InsertAnswer> InsertCard(const ContentServer& server, std::string statement) {
    engine::Log* log = server.log;
    // ReadInsertAnswer returns the reason for a failure but does not log it, hence false for
    // readerLogsFailure.
    return Prepare<InsertAnswer>(server, Exchange::CardInsert, std::move(statement), false,
                                 [log](const engine::HttpResult& r) { return ReadInsertAnswer(r, *log); });
}

ExchangeAwaiter<ShareAnswer> ShareCards(const ContentServer& server, std::string statement) {
    // Sharing travels as a CardInsert exchange and so takes that one's path, content time-out and
    // 4096-byte body cap.
    return Prepare<ShareAnswer>(server, Exchange::CardInsert, std::move(statement), false, &ReadShareAnswer);
}

ExchangeAwaiter<bool> FetchSoft(const ContentServer& server) {
    engine::Log* log = server.log;
    return Prepare<bool>(server, Exchange::SoftFetch, SoftStatement(), true,
                         [log](const engine::HttpResult& r) { return ReadSoftFetchAnswer(r, *log); });
}

}  // namespace net
