// What both stores' gateways share; see GatewayFront.h.
#include "server/gateway/GatewayFront.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <future>
#include <system_error>

#include "server/gateway/OpenGateway.h"
#include "server/sql/Parser.h"

namespace server::gateway {

namespace {

// Takes a posted statement to a compiled one or a refusal, and shapes the replies that go back.
// Limits runs first, since Check compiles under the limits it fills in; both return an empty
// optional to let the statement go on. Answers of rows, cached or not, are held to the options'
// byte cap. FailureState and CustomRowCap keep state between requests and report its changes
// through Front::Log, one line a change.
constexpr std::int64_t kMaxSoftRows = 100;
constexpr const char* kJson = "application/json; charset=utf-8";

}  // namespace

Reply Text(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Json(std::string body) {
    Reply reply = Text(200, std::move(body));
    reply.contentType = kJson;
    return reply;
}

Reply Busy() {
    Reply reply = Text(503, "the database is busy");
    reply.retryAfterSeconds = 1;
    return reply;
}

Reply Unavailable(int retryAfterSeconds) {
    Reply reply = Text(503, "the database is unavailable");
    reply.retryAfterSeconds = retryAfterSeconds;
    return reply;
}

void FailureState::Failing(const std::string& cause) {
    std::lock_guard lock(mutex);
    // Set on every failure, logged or not, so each one starts the quiet time anew.
    lastFailure = std::chrono::steady_clock::now();
    if (failing.exchange(true)) return;
    front.Log("gateway: " + std::string(what) + " are failing (" + cause +
              "); they are answered 503 with Retry-After until it passes");
}

void FailureState::Recovered() {
    std::lock_guard lock(mutex);
    // One success soon after a failure proves little; the state stays failing until a success
    // comes at least `quiet` after the last failure.
    if (std::chrono::steady_clock::now() - lastFailure < quiet) return;
    // Several threads may get here from Working; the exchange lets only the first of them log.
    if (failing.exchange(false)) front.Log("gateway: " + std::string(what) + " work again");
}

bool CustomRowCap::CountDue() const {
    constexpr auto kRecount = std::chrono::seconds(10);
    // Due at once before the first count, then every ten seconds.
    return On() && (!counted || std::chrono::steady_clock::now() - countedAt >= kRecount);
}

void CustomRowCap::Counted(std::int64_t count) {
    rows = count;
    counted = true;
    countedAt = std::chrono::steady_clock::now();
}

bool CustomRowCap::Admit() {
    if (!On()) return true;
    // Rows admitted in this group are not in `rows` until Written sees their replies. With a cap
    // of 100 and 98 rows, two inserts fit and the third is turned away, though none is written
    // yet.
    if (rows + admitted < cap) {
        ++admitted;
        return true;
    }
    if (!reached) {
        reached = true;
        front.Log(
            "gateway: the custom cards reached the cap of " + std::to_string(cap) +
            " (--max-custom-cards); new cards are answered 507 until some are deleted or the cap is raised");
    }
    return false;
}

Reply CustomRowCap::Full() const {
    return Text(507, "refused: the server keeps no more custom cards for now");
}

// Only writes answered 200 change the count, so an insert that was admitted but failed leaves no
// trace once BeginGroup resets `admitted`.
void CustomRowCap::Written(const CompiledStatement& compiled, const Reply& reply) {
    if (!On() || reply.status != 200 || compiled.table != &CustomTable()) return;
    if (compiled.kind == CompiledStatement::Kind::Insert) {
        ++rows;
    } else if (compiled.kind == CompiledStatement::Kind::Delete) {
        std::int64_t deleted = 0;
        // A delete's reply body is the number of rows it removed; if it does not parse, `deleted`
        // stays 0 and the count stands until the next recount.
        std::from_chars(reply.body.data(), reply.body.data() + reply.body.size(), deleted);
        rows -= deleted;
    }
    // With a cap of 1000 the log line is armed again at 989 rows or fewer. The minimum of 1 keeps
    // a gap for caps under 200, so one delete and one insert at the cap do not log each time.
    if (reached && rows < cap - std::max<std::int64_t>(1, cap / 100)) reached = false;
}

Reply NotReported(const CompiledStatement& compiled) {
    // Which of the three held it back would take statements of its own to
    // tell; the player's app treats them alike.
    const std::int64_t perDay = compiled.params.back().integer + 1;
    return Text(409,
                "refused: the card is not there or hidden, this writer reported it already, or the writer "
                "sent " +
                    std::to_string(perDay) + " reports today");
}

// Blocks until `done` is called, which may happen before Submit returns. A gateway whose Handle
// uses this must override Submit, because the default Submit calls Handle and the two would
// recurse without end.
Reply WaitForReply(Gateway& gateway, Endpoint endpoint, std::string_view query,
                   std::optional<std::string_view> rownbr) {
    std::promise<Reply> promise;
    std::future<Reply> reply = promise.get_future();
    gateway.Submit(endpoint, std::string(query), rownbr ? std::optional<std::string>(*rownbr) : std::nullopt,
                   [&promise](Reply r) { promise.set_value(std::move(r)); });
    return reply.get();
}

void Front::Log(const std::string& line) const {
    if (options.log) {
        options.log(line);
        return;
    }
    // Line and break go out in one write, so lines of different threads do not mix.
    std::string withBreak = line + "\n";
    std::fwrite(withBreak.data(), 1, withBreak.size(), stderr);
}

std::optional<Reply> Front::Limits(Endpoint endpoint, std::string_view query,
                                   const std::optional<std::string>& rownbr, CompileLimits& limits) const {
    limits.maxRows = options.maxRows;
    limits.maxCustomCards = options.maxCustomCards;
    limits.reportsPerWriter = options.reportsPerWriter;
    // Whole days since the epoch in UTC: second 86399 is still day 0, 86400 is day 1. A writer's
    // daily count therefore starts again at midnight UTC.
    limits.day =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() /
        (24 * 60 * 60);
    limits.dialect = dialect;
    if (endpoint == Endpoint::Soft && rownbr) {
        std::int64_t rows = 0;
        auto [end, ec] = std::from_chars(rownbr->data(), rownbr->data() + rownbr->size(), rows);
        // The end check refuses "12abc", of which from_chars would take the 12; an empty or
        // overflowing number sets `ec`.
        if (ec != std::errc() || end != rownbr->data() + rownbr->size() || rows < 1 || rows > kMaxSoftRows)
            return Refuse(endpoint, query, "rownbr is a whole number from 1 to 100");
        limits.softRows = rows;
    }
    return std::nullopt;
}

// `compiled` is written only when both steps pass; after a refusal it is as the caller left it.
std::optional<Reply> Front::Check(Endpoint endpoint, std::string_view query, const CompileLimits& limits,
                                  CompiledStatement& compiled) const {
    auto parsed = sql::Parse(query);
    if (!parsed) return Refuse(endpoint, query, parsed.ErrorText());
    auto checked = Compile(endpoint, parsed.Value(), limits);
    if (!checked) return Refuse(endpoint, query, checked.ErrorText());
    compiled = std::move(checked.Value());
    return std::nullopt;
}

Reply Front::Refuse(Endpoint endpoint, std::string_view query, const std::string& reason) const {
    // The client gets the reason alone; the statement goes to the log, and only redacted.
    Log("gateway: refused on the " + std::string(EndpointName(endpoint)) + " endpoint: " + reason + " | " +
        redactor.Statement(query));
    return Text(400, "refused: " + reason);
}

Reply Front::TooLarge(const CompiledStatement& compiled) const {
    Log("gateway: an answer passed " + std::to_string(options.maxAnswerBytes) + " bytes and was refused | " +
        compiled.sql);
    return Text(507, "the answer is too large; ask for fewer rows");
}

Reply Front::Capped(Reply reply, const CompiledStatement& compiled) const {
    // A body of exactly the cap passes here, while RowsBody::Add already stops at that size
    // because the closing bracket is still to come.
    if (reply.body.size() > options.maxAnswerBytes) return TooLarge(compiled);
    return reply;
}

Front::RowsBody Front::Rows() const {
    return RowsBody(options.maxAnswerBytes);
}

Reply Front::FromEntry(const CatalogCache::Entry& entry, const CompiledStatement& compiled) const {
    // The cap is on the rendered answer, not the entry: a random statement may take a few rows of
    // a large one.
    return Capped(Json(CatalogCache::Render(entry, compiled)), compiled);
}

Reply Front::Keep(CatalogCache& cache, const std::string& key, EntryFill fill,
                  const CompiledStatement& compiled) const {
    // Rendered before Store, which takes the entry away. The answer is good even when Store
    // declines to keep it.
    std::string body = CatalogCache::Render(*fill.entry, compiled);
    cache.Store(key, std::move(fill.entry));
    return Capped(Json(std::move(body)), compiled);
}

}  // namespace server::gateway
