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

engine::Log& TheLog() {
    return engine::Engine::Current().GetLog();
}

// The request, or none and the failure that stands for it when no host is
// configured. Exchanges whose reader logs no failure text say why here, so
// every unsent exchange leaves one clear line.
template <typename Value>
ExchangeAwaiter<Value> Prepare(Exchange exchange, std::string statement, bool readerLogsFailure,
                               typename ExchangeAwaiter<Value>::Read read) {
    engine::HttpClient& client = engine::Engine::Current().GetHttp();
    auto host = ContentServerHost();
    if (!host) {
        engine::HttpResult unsent = NoHostResult(host.ErrorText());
        if (!readerLogsFailure) TheLog().Write(unsent.transportError);
        return ExchangeAwaiter<Value>(client, std::nullopt, std::move(unsent), std::move(read));
    }
    return ExchangeAwaiter<Value>(
        client, MakeRequest(exchange, host.Value(), std::move(statement), ConfiguredTimeouts()), {},
        std::move(read));
}

}  // namespace

engine::Result<std::string> ContentServerHost() {
    auto host = GameConfig(engine::Engine::Current().GetConfig()).ContentHost();
    if (host && host.Value().empty()) return engine::Error{"content_host is empty"};
    return host;
}

Timeouts ConfiguredTimeouts() {
    const GameConfig config(engine::Engine::Current().GetConfig());
    Timeouts timeouts;
    timeouts.content = config.ContentTimeout().value_or(timeouts.content);
    timeouts.other = config.ExchangeTimeout().value_or(timeouts.other);
    return timeouts;
}

ExchangeAwaiter<FetchOutcome> FetchContent(std::string statement,
                                           std::vector<ChallengeClass::TamskChallenge>& list) {
    TheLog().Write(statement);
    list = {};
    engine::Log* log = &TheLog();
    return Prepare<FetchOutcome>(
        Exchange::ContentFetch, std::move(statement), true,
        [&list, log](const engine::HttpResult& r) { return ReadContentAnswer(r, list, *log); });
}

ExchangeAwaiter<FetchOutcome> FetchCustomCards(std::string statement,
                                               std::vector<CustomChallengeClass::CustomChallenge>& list) {
    list = {};
    engine::Log* log = &TheLog();
    return Prepare<FetchOutcome>(
        Exchange::CustomFetch, std::move(statement), true,
        [&list, log](const engine::HttpResult& r) { return ReadCustomAnswer(r, list, *log); });
}

ExchangeAwaiter<std::vector<CustomChallengeClass::CustomChallenge>> FetchEditorList(std::string statement) {
    return Prepare<std::vector<CustomChallengeClass::CustomChallenge>>(
        Exchange::EditorListFetch, std::move(statement), false, &ReadEditorListAnswer);
}

ExchangeAwaiter<InsertAnswer> InsertCard(std::string statement) {
    engine::Log* log = &TheLog();
    return Prepare<InsertAnswer>(Exchange::CardInsert, std::move(statement), false,
                                 [log](const engine::HttpResult& r) { return ReadInsertAnswer(r, *log); });
}

ExchangeAwaiter<bool> FetchSoft() {
    engine::Log* log = &TheLog();
    return Prepare<bool>(Exchange::SoftFetch, SoftStatement(), true,
                         [log](const engine::HttpResult& r) { return ReadSoftFetchAnswer(r, *log); });
}

}  // namespace net
