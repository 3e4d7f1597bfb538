// Requests and answer reading of every exchange with the content server.
#include "app/net/Exchanges.h"

#include <cassert>

#include "app/data/JsonHelper.h"
#include "app/net/Answers.h"
#include "base/Protocol.h"
#include "base/ShareCode.h"
#include "engine/platform/Log.h"

namespace net {
namespace {

// Reads a bare JSON array of records into list. A body that does not parse
// leaves the list as it was and says why in the log: nothing after the parse
// takes place.
template <typename T>
FetchOutcome ReadList(std::string_view body, std::vector<T>& list, engine::Log* log) {
    auto parsed = JsonHelper::getJsonArray<T>(body);
    if (!parsed) {
        if (log) log->Write("Unreadable answer: " + parsed.ErrorText());
        return FetchOutcome::Unparsable;
    }
    // Filled says only that the body parsed, not that there are enough cards; NeedsNoContentNotice
    // judges the count.
    list = std::move(parsed.Value());
    return FetchOutcome::Filled;
}

}  // namespace

std::string_view PathOf(Exchange exchange) {
    switch (exchange) {
        case Exchange::ContentFetch:
        case Exchange::CustomFetch:
        case Exchange::EditorListFetch:
            return base::kContentPath;
        case Exchange::StatementPost:
            return base::kStatementPostPath;
        case Exchange::CardInsert:
            return base::kInsertPath;
        case Exchange::SoftFetch:
            return base::kSoftPath;
    }
    // The switch has no default, so compilers that warn about unhandled enumerators point here
    // when an Exchange is added. With asserts compiled out, a value outside the enum yields an
    // empty path.
    assert(false && "every exchange has an endpoint");
    return {};
}

std::size_t MaxBodyBytes(Exchange exchange) {
    switch (exchange) {
        case Exchange::ContentFetch:
        case Exchange::CustomFetch:
        case Exchange::EditorListFetch:
            // 1 << 20 is 1,048,576 bytes, or 1 MiB.
            return std::size_t{1} << 20;
        case Exchange::StatementPost:
        case Exchange::CardInsert:
            return 4096;
        case Exchange::SoftFetch:
            return 64;
    }
    assert(false && "every exchange has a body cap");
    return 0;
}

engine::HttpRequest MakeRequest(Exchange exchange, std::string_view host, std::string statement,
                                const Timeouts& timeouts) {
    assert(!host.empty() && "a request needs the content server host");
    engine::HttpRequest request;
    // Nothing is put between host and path, so the host must carry neither scheme nor trailing
    // slash, and the path has to bring its own leading slash.
    request.url = "https://";
    request.url += host;
    request.url += PathOf(exchange);
    request.form.emplace_back("query", std::move(statement));
    if (exchange == Exchange::SoftFetch) request.form.emplace_back("rownbr", "1");
    // With the default time-outs a CardInsert gets 6 seconds and a CustomFetch 15. A new exchange
    // falls into the longer group unless it is named here.
    const bool waitedFor = exchange == Exchange::ContentFetch || exchange == Exchange::CardInsert;
    request.timeoutSeconds = waitedFor ? timeouts.content : timeouts.other;
    request.maxBodyBytes = MaxBodyBytes(exchange);
    return request;
}

// The reason goes into transportError, so readers treat an unsent exchange like any other
// transport failure and need no case of their own.
engine::HttpResult NoHostResult(std::string_view why) {
    engine::HttpResult result;
    result.transportError = "No content server host configured: ";
    result.transportError += why;
    return result;
}

bool NeedsNoContentNotice(FetchOutcome outcome, size_t cardCount) {
    // A failed fetch leaves the emptied list at 0 cards and so shows the notice; 4 cards still
    // show it, 5 do not. An unparsable body never does, even with 0 cards.
    return outcome != FetchOutcome::Unparsable && cardCount <= kNoContentMaxCards;
}

FetchOutcome ReadContentAnswer(const engine::HttpResult& result,
                               std::vector<ChallengeClass::TamskChallenge>& list, engine::Log& log) {
    if (IsFailed(result)) {
        log.Write(FailureText(result));
        return FetchOutcome::Failed;
    }
    log.Write(result.body);
    // An empty body would otherwise end as Unparsable in ReadList, and the no-content notice would
    // not be shown for it.
    if (result.body.empty()) {
        log.Write("Error empty");
        return FetchOutcome::EmptyBody;
    }
    return ReadList(result.body, list, &log);
}

FetchOutcome ReadCustomAnswer(const engine::HttpResult& result,
                              std::vector<CustomChallengeClass::CustomChallenge>& list, engine::Log& log) {
    if (IsFailed(result)) {
        log.Write(FailureText(result));
        return FetchOutcome::Failed;
    }
    log.Write(result.body);
    // There is no separate check for an empty body here, so it ends as Unparsable, not EmptyBody.
    return ReadList(result.body, list, &log);
}

std::vector<CustomChallengeClass::CustomChallenge> ReadEditorListAnswer(const engine::HttpResult& result) {
    std::vector<CustomChallengeClass::CustomChallenge> cards;
    if (IsFailed(result) || result.body.empty()) return cards;
    (void)ReadList(result.body, cards, nullptr);
    // ReadList replaces the list only after a successful parse, so an unreadable body returns the
    // empty vector made above.
    return cards;
}

InsertAnswer ReadInsertAnswer(const engine::HttpResult& result, engine::Log& log) {
    if (IsFailed(result)) {
        return {.answered = false, .id = std::nullopt, .failure = WriteFailureOf(result)};
    }
    log.Write("New question id = " + result.body);
    // An answered insert may still have no id: when the body is not an integer, answered is true
    // and id is empty, so callers need to look at both.
    return {.answered = true, .id = ReadIdAnswer(result.body)};
}

ShareAnswer ReadShareAnswer(const engine::HttpResult& result) {
    if (IsFailed(result)) return {std::nullopt, WriteFailureOf(result)};
    // A refusal can arrive as an ordinary answer, so the body is checked before it is passed on as
    // a code.
    if (!base::IsShareCode(result.body)) return {std::nullopt, WriteFailure::Refused};
    return {result.body, WriteFailure::None};
}

bool ReadSoftFetchAnswer(const engine::HttpResult& result, engine::Log& log) {
    if (IsFailed(result)) {
        log.Write(FailureText(result));
        // A failed exchange gives the same value as soft mode being off; only the log tells the
        // two apart.
        return false;
    }
    log.Write(result.body);
    return ReadSoftAnswer(result.body);
}

}  // namespace net
