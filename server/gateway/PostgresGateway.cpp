// The statement gateway over PostgreSQL; see PostgresGateway.h.
#include "server/gateway/PostgresGateway.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/gateway/CatalogCache.h"
#include "server/gateway/GatewayFront.h"
#include "server/gateway/JobQueue.h"
#include "server/gateway/OpenGateway.h"
#include "server/gateway/Policy.h"
#include "server/gateway/RowJson.h"
#include "server/sql/Parser.h"
#include "server/storage/Location.h"
#include "server/storage/Postgres.h"
#include "server/storage/Schema.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxPreparedStatements = 256;
// Writes in one group at most: bounds the pipeline's buffers and how long the
// first waits for the last.
constexpr std::size_t kMaxGroup = 256;
// Reads one pooled connection takes at once, sent as one pipeline.
constexpr std::size_t kMaxReadBatch = 16;
// After a failed connection attempt the pool answers 503 at once for this
// long before it tries again: an unreachable database is not asked a thousand
// times a second, and it is found again well within a second of its return.
constexpr auto kReconnectPause = std::chrono::milliseconds(100);
constexpr auto kHealthWait = std::chrono::milliseconds(1000);
// The listening connection's name in pg_stat_activity.
constexpr const char* kListenerName = "contentserver-listen";
// The longest the listener waits for the generation it asked for.
constexpr auto kListenerReadWait = std::chrono::seconds(5);
// The read database's watcher, by name in pg_stat_activity (on both servers).
constexpr const char* kWatcherName = "contentserver-watch";
// With a read database, the generation comes with the primary's WAL position
// read after it: the change that made that generation is committed (and, as
// commits are, written) before it, so a standby that replayed that far
// has it.
constexpr const char* kGenerationAndLsnSql =
    "SELECT generation, pg_current_wal_lsn() FROM \"Catalog_state\" WHERE id = 1";
// On the read database: how far it is, by its own generation and its replay.
constexpr const char* kReplicaStateSql =
    "SELECT generation, pg_last_wal_replay_lsn() FROM \"Catalog_state\" WHERE id = 1";
// A fill waiting for the read database to replay a change asks again this often.
constexpr auto kReplayPoll = std::chrono::milliseconds(2);
// Primary positions kept for the lag, at most (one per check).
constexpr std::size_t kMaxLagSamples = 4096;

using gateway::Busy;
using gateway::Json;
using gateway::Text;

// A WAL position as PostgreSQL writes it ("16/B374D848"); nullopt for
// anything else (a NULL is given as "").
std::optional<std::uint64_t> ParseLsn(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::uint64_t high = 0, low = 0;
    const char* end = text.data() + text.size();
    auto [highEnd, e1] = std::from_chars(text.data(), text.data() + slash, high, 16);
    auto [lowEnd, e2] = std::from_chars(text.data() + slash + 1, end, low, 16);
    if (e1 != std::errc() || e2 != std::errc() || highEnd != text.data() + slash || lowEnd != end ||
        slash == 0 || slash + 1 == text.size() || high > 0xffffffffu || low > 0xffffffffu)
        return std::nullopt;
    return high << 32 | low;
}

Reply Unavailable() {
    return gateway::Unavailable(1);
}

std::string SqlState(const storage::PgResult& result) {
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

// 57014: cancelled by statement_timeout; 40001, 40P01: serialisation failure
// and deadlock; 55P03: lock not available; 53xxx: out of resources (a full
// disk among them). Each may pass: the client is asked to come back.
bool IsBusyState(const std::string& code) {
    return code == "57014" || code == "40001" || code == "40P01" || code == "55P03" || code.starts_with("53");
}
// 08xxx: the connection; 57P0x: the server shutting down or starting.
bool IsGoneState(const std::string& code) {
    return code.starts_with("08") || code.starts_with("57P");
}

// A row of a result, as AppendJsonRow reads it. Results come as text:
// integers are read back from their decimal form.
struct PgRow {
    const PGresult* result;
    int row;
    bool IsNull(int column) const { return PQgetisnull(result, row, column) != 0; }
    std::int64_t Int(int column) const {
        const std::string_view text = Text(column);
        std::int64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::string_view Text(int column) const {
        return {PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column))};
    }
};

struct Job {
    enum class Kind { Statement, Health } kind = Kind::Statement;
    CompiledStatement compiled;
    bool cacheable = false;
    std::string cacheKey;
    Clock::time_point deadline;
    Gateway::Done done;
    std::function<void(bool)> healthy;
};

// How a statement ended, besides its result.
enum class Outcome { Done, Failed, TimedOut, Broken };

// One pooled connection and the statements prepared on it.
struct Session {
    std::unique_ptr<storage::PgConnection> connection;
    std::unordered_map<std::string, std::string> prepared;  // SQL -> statement name
    unsigned nextName = 0;
    std::string lost;  // why the last connection was dropped
};

class PostgresGateway final : public Gateway {
public:
    PostgresGateway(std::string url, GatewayOptions options, unsigned connections)
        : url(std::move(url)), options(std::move(options)), cache(this->options.cacheBytes) {
        for (unsigned i = 0; i < connections; ++i) workers.emplace_back([this] { WorkerLoop(); });
        writer = std::thread([this] { WriterLoop(); });
        if (this->options.cacheBytes > 0) {
            wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (wake >= 0) listener = std::thread([this] { ListenLoop(); });
            if (wake >= 0 && Replicated()) watcher = std::thread([this] { WatchLoop(); });
        }
    }

    ~PostgresGateway() override {
        stopping = true;
        if (wake >= 0) {
            const std::uint64_t one = 1;
            (void)!::write(wake, &one, sizeof one);
        }
        if (listener.joinable()) listener.join();
        if (watcher.joinable()) watcher.join();
        if (wake >= 0) ::close(wake);
        jobs.Close();
        writes.Close();
        for (std::thread& worker : workers) worker.join();
        writer.join();
    }

    Reply Handle(Endpoint endpoint, std::string_view query, std::optional<std::string_view> rownbr) override {
        return gateway::WaitForReply(*this, endpoint, query, rownbr);
    }

    void Submit(Endpoint endpoint, std::string query, std::optional<std::string> rownbr, Done done) override {
        CompileLimits limits;
        if (auto refused = front.Limits(endpoint, query, rownbr, limits)) return done(std::move(*refused));
        Job job;
        if (auto refused = front.Check(endpoint, query, limits, job.compiled))
            return done(std::move(*refused));
        job.cacheable = job.compiled.kind == CompiledStatement::Kind::Select && options.cacheBytes > 0 &&
                        CatalogCache::Cacheable(job.compiled);
        if (job.cacheable) {
            job.cacheKey = CatalogCache::Key(job.compiled);
            // While the listener is listening, a hit is answered here and now:
            // no database, no other thread.
            if (listening.load(std::memory_order_acquire)) {
                if (auto entry = cache.Find(job.cacheKey, knownGeneration.load()))
                    return done(front.FromEntry(*entry, job.compiled));
            }
        }
        job.deadline = Clock::now() + std::chrono::milliseconds(options.waitTimeoutMs);
        job.done = std::move(done);
        (job.compiled.kind == CompiledStatement::Kind::Select ? jobs : writes).Push(std::move(job));
    }

    void Health(std::function<void(bool)> healthy) override {
        Job job;
        job.kind = Job::Kind::Health;
        job.deadline = Clock::now() + kHealthWait;
        job.healthy = std::move(healthy);
        jobs.Push(std::move(job));
    }

    std::string Degraded() const override {
        if (!Replicated() || replicaUsable.load(std::memory_order_acquire)) return {};
        std::lock_guard lock(replicaMutex);
        return "catalogue reads go to the primary: the read database " + replicaNote;
    }

private:
    bool Replicated() const { return !options.readUrl.empty() && options.cacheBytes > 0; }

    void Log(const std::string& line) const { front.Log(line); }

    // The catalogue's changes, told rather than asked: one connection of its
    // own LISTENs for the notification every writer of the generation sends
    // in its transaction, so that a cached answer needs no round trip. A
    // notification sent while that connection is down is lost, so each
    // (re)LISTEN is followed by one read of the generation before the cache
    // trusts it, and until then every catalogue read checks the generation
    // itself, as it would without the listener.
    void ListenLoop() {
        bool said = false;  // that the listener is down, since it last listened
        bool everListened = false;
        while (!stopping) {
            std::string why;
            std::unique_ptr<storage::PgConnection> connection = Listen(why);
            if (connection) {
                listening.store(true, std::memory_order_release);
                if (said) Log("gateway: listening for catalogue changes again");
                said = false;
                everListened = true;
                why = Follow(*connection);
                listening.store(false, std::memory_order_release);
                if (stopping) break;
            }
            if (!said) {
                Log(std::string("gateway: ") +
                    (everListened ? "lost the connection listening for catalogue changes"
                                  : "cannot listen for catalogue changes") +
                    " (" + why + "); each catalogue read checks the generation until it is back");
                said = true;
            }
            Pause(std::chrono::milliseconds(std::max(1, options.listenRetryMs)));
        }
    }

    // A connection LISTENing, the generation read after the LISTEN; null,
    // with the reason, when any of it failed.
    std::unique_ptr<storage::PgConnection> Listen(std::string& why) {
        storage::PgConnection::Settings settings;
        settings.statementTimeoutMs = options.statementTimeoutMs;
        settings.applicationName = kListenerName;
        settings.keepalives = true;
        auto opened = storage::PgConnection::Open(url, settings);
        if (!opened) {
            why = opened.ErrorText();
            return nullptr;
        }
        std::unique_ptr<storage::PgConnection> connection = std::move(opened.Value());
        if (auto r = connection->Exec(std::string("LISTEN ") + storage::kCatalogChannel); !r) {
            why = r.ErrorText();
            return nullptr;
        }
        if (!ReadGeneration(*connection, why)) return nullptr;
        return connection;
    }

    // Waits for notifications and reads the generation every catalogCheckMs;
    // returns why the connection was given up ("" when stopping).
    std::string Follow(storage::PgConnection& connection) {
        PGconn* conn = connection.Get();
        const auto every = std::chrono::milliseconds(std::max(1, options.catalogCheckMs));
        auto checkAt = Clock::now() + every;
        std::string why;
        while (!stopping) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(checkAt - Clock::now());
            pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {wake, POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(std::max<long long>(0, left.count())));
            if (stopping) return "";
            if (ready < 0 && errno != EINTR) return "poll failed";
            bool unread = false;
            if (ready > 0 && fds[0].revents != 0) {
                if (PQconsumeInput(conn) == 0) return connection.ErrorText();
                unread = TakeNotifications(conn);
            }
            if (PQstatus(conn) != CONNECTION_OK) return connection.ErrorText();
            if (unread || Clock::now() >= checkAt) {
                if (!ReadGeneration(connection, why)) return why;
                checkAt = Clock::now() + every;
            }
        }
        return "";
    }

    // Takes the notifications received; true when one did not carry a
    // generation, which must then be read.
    bool TakeNotifications(PGconn* conn) {
        bool unread = false;
        while (PGnotify* notify = PQnotifies(conn)) {
            const std::string_view payload = notify->extra ? notify->extra : "";
            std::int64_t value = 0;
            const auto [end, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), value);
            // With a read database the primary's position must come with the
            // generation: it is read, not taken from the payload.
            if (ec == std::errc() && end == payload.data() + payload.size() && !payload.empty() &&
                !Replicated())
                Raise(value);
            else
                unread = true;
            PQfreemem(notify);
        }
        return unread;
    }

    // Reads the generation on the listening connection, waiting at most
    // kListenerReadWait (a connection that stopped answering is given up).
    bool ReadGeneration(storage::PgConnection& connection, std::string& why) {
        PGconn* conn = connection.Get();
        if (!PQsendQuery(conn, GenerationSql())) {
            why = connection.ErrorText();
            return false;
        }
        const auto deadline = Clock::now() + kListenerReadWait;
        storage::PgResult last;
        for (;;) {
            while (PQisBusy(conn)) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0 || stopping) {
                    why = "the catalogue generation was not read within seconds";
                    return false;
                }
                pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {wake, POLLIN, 0}};
                const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
                if (ready < 0 && errno != EINTR) {
                    why = "poll failed";
                    return false;
                }
                if (ready > 0 && fds[0].revents != 0 && PQconsumeInput(conn) == 0) {
                    why = connection.ErrorText();
                    return false;
                }
            }
            storage::PgResult result(PQgetResult(conn));
            if (!result) break;
            last = std::move(result);
        }
        if (!last || PQresultStatus(last.get()) != PGRES_TUPLES_OK || PQntuples(last.get()) != 1) {
            why = last ? storage::PgErrorText(last.get()) : connection.ErrorText();
            return false;
        }
        RaiseFrom(last.get());
        // Notifications that came with the answer carry nothing newer.
        (void)TakeNotifications(conn);
        return true;
    }

    void Raise(std::int64_t generation) {
        std::int64_t known = knownGeneration.load();
        while (known < generation && !knownGeneration.compare_exchange_weak(known, generation)) {
        }
    }

    const char* GenerationSql() const {
        return Replicated() ? kGenerationAndLsnSql : storage::kCatalogGenerationSql;
    }

    // The generation a GenerationSql() row holds, raised; with a read
    // database, the primary's position that came with it becomes the one a
    // fill waits for, when that generation is new. Answers the generation.
    std::int64_t RaiseFrom(const PGresult* row) {
        const std::int64_t generation = PgRow{row, 0}.Int(0);
        if (!Replicated()) {
            Raise(generation);
            return generation;
        }
        const std::uint64_t lsn = ParseLsn(PgRow{row, 0}.Text(1)).value_or(~std::uint64_t{0});
        std::lock_guard lock(raiseMutex);
        if (generation > knownGeneration.load()) {
            // The position first: whoever sees the generation sees its position, or a later one.
            targetLsn.store(lsn);
            knownGeneration.store(generation);
        }
        return generation;
    }

    // Sleeps, woken early when the gateway closes.
    void Pause(std::chrono::milliseconds pause) {
        pollfd fd{wake, POLLIN, 0};
        (void)::poll(&fd, 1, static_cast<int>(pause.count()));
    }

    // Each pooled connection takes the reads waiting, up to kMaxReadBatch:
    // the plain ones (a writer's cards, counters, soft switches) go out as
    // one pipeline, one round trip for all, and are answered as their
    // results come; one other (a cache fill, a health check) is run after
    // them, and any more are put back for the other connections, since a
    // fill may wait for the read database.
    void WorkerLoop() {
        Session session;
        Session replica;  // to the read database, for cache fills
        std::vector<Job> batch;
        std::vector<std::size_t> plain;
        while (jobs.WaitForJobs()) {
            jobs.Take(batch, kMaxReadBatch);
            const auto now = Clock::now();
            std::optional<std::size_t> other;
            plain.clear();
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const Job& job = batch[i];
                if (job.kind == Job::Kind::Statement && !job.cacheable && now < job.deadline)
                    plain.push_back(i);
                else if (!other)
                    other = i;
                else
                    jobs.Push(std::move(batch[i]));
            }
            std::vector<std::optional<Reply>> replies(batch.size());
            if (plain.size() > 1) {
                try {
                    ReadPipelined(session, batch, plain, replies);
                } catch (const std::exception& e) {
                    Log(std::string("gateway: a statement failed: ") + e.what());
                    Drop(session);
                }
            }
            for (std::size_t i : plain) Answer(session, replica, batch[i], replies[i]);
            if (other) Answer(session, replica, batch[*other], replies[*other]);
            batch.clear();
        }
    }

    // Answers one read: with its reply from a pipeline, else run now.
    void Answer(Session& session, Session& replica, Job& job, std::optional<Reply>& piped) {
        if (job.kind == Job::Kind::Health) {
            job.healthy(Clock::now() < job.deadline && RunHealth(session, job.deadline));
            return;
        }
        Reply reply;
        try {
            if (piped)
                reply = std::move(*piped);
            else
                reply = Clock::now() >= job.deadline ? Overdue(readState) : Run(session, job, &replica);
        } catch (const std::exception& e) {
            Log(std::string("gateway: a statement failed: ") + e.what());
            reply = Text(500, "internal error");
        }
        if (reply.status < 500) readState.Working();
        job.done(std::move(reply));
    }

    // The reads `which` of `batch`, each with a sync of its own (so one that
    // fails costs the others nothing), sent at once; their replies. A read
    // left without one (the connection broke or the wait ran out) is run on
    // its own after, as any read is, on a new connection when needed.
    void ReadPipelined(Session& session, const std::vector<Job>& batch, const std::vector<std::size_t>& which,
                       std::vector<std::optional<Reply>>& replies) {
        if (!Ready(session, readState)) return;
        Clock::time_point deadline = batch[which[0]].deadline;
        for (std::size_t i : which) deadline = std::min(deadline, batch[i].deadline);
        std::vector<const std::string*> names(batch.size());
        for (std::size_t i : which) {
            storage::PgResult result;
            if (Prepared(session, batch[i].compiled.sql, deadline, names[i], result) != Outcome::Done) {
                if (session.connection) Drop(session);
                return;
            }
        }
        PGconn* conn = session.connection->Get();
        if (!PQenterPipelineMode(conn)) return Drop(session);
        for (std::size_t i : which) {
            const CompiledStatement& compiled = batch[i].compiled;
            if (!SendPrepared(conn, *names[i], compiled.params, compiled.params.size()) ||
                !PQpipelineSync(conn))
                return Drop(session);
        }
        std::vector<storage::PgResult> results(batch.size());
        for (std::size_t i : which) {
            // The statement's result and the null after it, then its sync.
            storage::PgResult end, sync;
            if (WaitForResult(session, deadline) != Outcome::Done) return Drop(session);
            results[i].reset(PQgetResult(conn));
            if (!results[i] || WaitForResult(session, deadline) != Outcome::Done) return Drop(session);
            end.reset(PQgetResult(conn));
            if (end || WaitForResult(session, deadline) != Outcome::Done) return Drop(session);
            sync.reset(PQgetResult(conn));
            if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) return Drop(session);
        }
        if (!PQexitPipelineMode(conn)) return Drop(session);
        for (std::size_t i : which) {
            const CompiledStatement& compiled = batch[i].compiled;
            if (PQresultStatus(results[i].get()) == PGRES_TUPLES_OK)
                replies[i] = Answer(results[i].get(), compiled);
            else if (std::optional<Reply> failed = Failure(session, compiled, Outcome::Failed, results[i]))
                replies[i] = std::move(*failed);
            if (!session.connection) return;
        }
    }

    // Writes are committed in groups, as on SQLite: every write waiting (up
    // to kMaxGroup) runs in one transaction, sent as one pipeline (one round
    // trip), and shares one sync of the WAL; each is answered only once the
    // group is committed. A group whose statement fails is rolled back
    // whole and its writes run again one by one, so one bad write costs the
    // others nothing. A group whose connection fails or whose wait runs out
    // is answered 503: it may or may not have been committed, so it is not
    // acknowledged.
    void WriterLoop() {
        Session session;
        std::vector<Job> group;
        while (writes.WaitForJobs()) {
            writes.Take(group, kMaxGroup);
            std::vector<Reply> replies(group.size());
            std::vector<std::size_t> live;
            const auto now = Clock::now();
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (now >= group[i].deadline)
                    replies[i] = Overdue(writeState);
                else
                    live.push_back(i);
            }
            try {
                AdmitInserts(session, group, live, replies);
                if (!live.empty()) RunGroup(session, group, live, replies);
            } catch (const std::exception& e) {
                Log(std::string("gateway: a write failed: ") + e.what());
                Drop(session);
                for (std::size_t i : live) replies[i] = Text(500, "internal error");
            }
            if (std::none_of(replies.begin(), replies.end(), [](const Reply& r) { return r.status >= 500; }))
                writeState.Working();
            for (std::size_t i = 0; i < group.size(); ++i) rowCap.Written(group[i].compiled, replies[i]);
            for (std::size_t i = 0; i < group.size(); ++i) group[i].done(std::move(replies[i]));
            group.clear();
        }
    }

    // The inserts of the group beyond the cap on custom cards are answered
    // Full() and taken out of `live`. The rows are counted first when due.
    void AdmitInserts(Session& session, const std::vector<Job>& group, std::vector<std::size_t>& live,
                      std::vector<Reply>& replies) {
        rowCap.BeginGroup();
        const auto isInsert = [&](std::size_t i) {
            return group[i].compiled.kind == CompiledStatement::Kind::Insert;
        };
        if (!rowCap.On() || std::none_of(live.begin(), live.end(), isInsert)) return;
        if (rowCap.CountDue() && Ready(session, writeState)) {
            storage::PgResult result;
            const Outcome outcome =
                Execute(session, storage::kCustomCardCountSql, {}, 0, group[live.front()].deadline, result);
            if (outcome == Outcome::Done && PQntuples(result.get()) == 1)
                rowCap.Counted(PgRow{result.get(), 0}.Int(0));
            else if (outcome == Outcome::Broken || outcome == Outcome::TimedOut)
                Drop(session);
        }
        std::erase_if(live, [&](std::size_t i) {
            if (!isInsert(i) || rowCap.Admit()) return false;
            replies[i] = rowCap.Full();
            return true;
        });
    }

    // A request that waited its whole --pool-wait before a connection took it.
    Reply Overdue(gateway::FailureState& state) {
        state.Failing("requests waited longer than the " + std::to_string(options.waitTimeoutMs) +
                      " ms wait for a connection");
        return Busy();
    }

    static std::string OrderKey(const CompiledStatement& compiled) {
        std::string key = compiled.sql;
        for (const sql::Literal& p : compiled.params) {
            key += '\0';
            key += p.kind == sql::Literal::Kind::Integer ? std::to_string(p.integer) : p.text;
        }
        return key;
    }

    void RunGroup(Session& session, const std::vector<Job>& group, std::vector<std::size_t>& live,
                  std::vector<Reply>& replies) {
        if (live.size() == 1) {
            replies[live[0]] = Run(session, group[live[0]]);
            return;
        }
        // Every instance's groups take their row locks in one order (by
        // statement and values), so two servers on one database never
        // deadlock on each other's groups.
        std::vector<std::string> keys(group.size());
        for (std::size_t i : live) keys[i] = OrderKey(group[i].compiled);
        std::sort(live.begin(), live.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        if (!Ready(session, writeState)) {
            for (std::size_t i : live) replies[i] = Unavailable();
            return;
        }
        Clock::time_point deadline = group[live[0]].deadline;
        for (std::size_t i : live) deadline = std::min(deadline, group[i].deadline);
        const Outcome outcome = Pipelined(session, group, live, replies, deadline);
        if (outcome == Outcome::Done) return;
        if (outcome == Outcome::Failed && session.connection) {
            for (std::size_t i : live) replies[i] = Run(session, group[i]);
            return;
        }
        if (outcome == Outcome::TimedOut)
            writeState.Failing("writes passed the " + std::to_string(options.waitTimeoutMs) +
                               " ms wait and were cancelled");
        else
            writeState.Failing("the database connection was lost: " + session.connection->ErrorText());
        Drop(session);
        for (std::size_t i : live) replies[i] = outcome == Outcome::TimedOut ? Busy() : Unavailable();
    }

    // BEGIN, each write (an insert after its writer's lock), COMMIT and a
    // sync, sent at once; then their results in order. Failed: a statement
    // or the commit failed and nothing of the group is kept.
    Outcome Pipelined(Session& session, const std::vector<Job>& group, const std::vector<std::size_t>& live,
                      std::vector<Reply>& replies, Clock::time_point deadline) {
        // The likes (or dislikes) of one card, side by side in the sorted
        // group, run as one raise by their number: a card liked by every
        // player at once is one row version, not hundreds in one
        // transaction. Each is answered with the raise's row count.
        std::vector<std::size_t> heads, headOf(group.size());
        std::vector<std::int64_t> runs(group.size(), 0);
        for (std::size_t i : live) {
            const CompiledStatement& compiled = group[i].compiled;
            if (!heads.empty() && !compiled.raiseSql.empty()) {
                const CompiledStatement& head = group[heads.back()].compiled;
                if (head.sql == compiled.sql && head.params == compiled.params) {
                    headOf[i] = heads.back();
                    ++runs[heads.back()];
                    continue;
                }
            }
            heads.push_back(i);
            headOf[i] = i;
            runs[i] = 1;
        }
        std::vector<std::vector<sql::Literal>> raised(group.size());
        for (std::size_t i : heads) {
            if (runs[i] > 1) {
                raised[i] = group[i].compiled.params;
                raised[i].push_back(sql::Literal::Int(runs[i]));
            }
        }
        std::vector<const std::string*> names(group.size()), lockNames(group.size());
        for (std::size_t i : heads) {
            const CompiledStatement& compiled = group[i].compiled;
            storage::PgResult result;
            const std::string& sql = runs[i] > 1 ? compiled.raiseSql : compiled.sql;
            if (Outcome o = Prepared(session, sql, deadline, names[i], result); o != Outcome::Done) {
                if (o == Outcome::Failed) LogFault(compiled, result);
                return o;
            }
            if (!compiled.lockSql.empty()) {
                if (Outcome o = Prepared(session, compiled.lockSql, deadline, lockNames[i], result);
                    o != Outcome::Done) {
                    if (o == Outcome::Failed) LogFault(compiled, result);
                    return o;
                }
            }
        }
        PGconn* conn = session.connection->Get();
        if (!PQenterPipelineMode(conn)) return Outcome::Broken;
        bool sent = PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
        for (std::size_t i : heads) {
            const CompiledStatement& compiled = group[i].compiled;
            const std::vector<sql::Literal>& params = runs[i] > 1 ? raised[i] : compiled.params;
            if (lockNames[i]) sent = sent && SendPrepared(conn, *lockNames[i], compiled.params, 1);
            sent = sent && SendPrepared(conn, *names[i], params, params.size());
        }
        sent = sent && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
        sent = sent && PQpipelineSync(conn) != 0;
        if (!sent) return Outcome::Broken;

        // One result per command, each followed by a null; then the sync.
        auto next = [&](storage::PgResult& out) -> Outcome {
            if (Outcome o = WaitForResult(session, deadline); o != Outcome::Done) return o;
            out.reset(PQgetResult(conn));
            if (!out) return Outcome::Broken;
            if (PQresultStatus(out.get()) == PGRES_PIPELINE_SYNC) return Outcome::Done;
            if (Outcome o = WaitForResult(session, deadline); o != Outcome::Done) return o;
            storage::PgResult end(PQgetResult(conn));
            return end ? Outcome::Broken : Outcome::Done;
        };
        auto ok = [](const storage::PgResult& r) {
            const ExecStatusType status = PQresultStatus(r.get());
            return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        };
        bool failed = false;
        storage::PgResult begin;
        if (Outcome o = next(begin); o != Outcome::Done) return o;
        failed = !ok(begin);
        std::vector<storage::PgResult> results(group.size());
        for (std::size_t i : heads) {
            storage::PgResult lock;
            if (lockNames[i]) {
                if (Outcome o = next(lock); o != Outcome::Done) return o;
                if (!ok(lock) && !failed && PQresultStatus(lock.get()) != PGRES_PIPELINE_ABORTED)
                    LogFault(group[i].compiled, lock);
                failed = failed || !ok(lock);
            }
            if (Outcome o = next(results[i]); o != Outcome::Done) return o;
            if (!ok(results[i]) && !failed && PQresultStatus(results[i].get()) != PGRES_PIPELINE_ABORTED)
                LogFault(group[i].compiled, results[i]);
            failed = failed || !ok(results[i]);
        }
        storage::PgResult commit, sync;
        if (Outcome o = next(commit); o != Outcome::Done) return o;
        failed = failed || !ok(commit);
        if (Outcome o = next(sync); o != Outcome::Done) return o;
        if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || !PQexitPipelineMode(conn))
            return Outcome::Broken;
        if (failed) {
            // The transaction of a failed group is still open (aborted): end it.
            storage::PgResult ignored;
            if (Plain(session, "ROLLBACK", deadline, ignored) != Outcome::Done) return Outcome::Broken;
            return Outcome::Failed;
        }
        for (std::size_t i : live) replies[i] = Answer(results[headOf[i]].get(), group[i].compiled);
        return Outcome::Done;
    }

    // A connection ready for a statement: the pooled one when it is still
    // alive (a database restarted since closed it: that is read here, before
    // anything is sent), else a new one unless the last attempt failed just
    // now. A failed attempt is said in `state`.
    bool Ready(Session& session, gateway::FailureState& state) {
        if (session.connection) {
            PGconn* conn = session.connection->Get();
            if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) Drop(session);
        }
        if (session.connection) return true;
        if (Clock::now().time_since_epoch().count() < retryAt.load(std::memory_order_relaxed)) {
            state.Failing("the database cannot be reached");
            return false;
        }
        storage::PgConnection::Settings settings;
        settings.connectTimeoutSeconds = std::max(2, (options.waitTimeoutMs + 999) / 1000);
        settings.statementTimeoutMs = options.statementTimeoutMs;
        auto connection = storage::PgConnection::Open(url, settings);
        if (!connection) {
            retryAt.store((Clock::now() + kReconnectPause).time_since_epoch().count(),
                          std::memory_order_relaxed);
            state.Failing("the database cannot be reached: " + connection.ErrorText());
            return false;
        }
        session.connection = std::move(connection.Value());
        return true;
    }

    static void Drop(Session& session) {
        session.connection.reset();
        session.prepared.clear();
    }

    // Waits for the results of what was sent; keeps the last one.
    // Waits until a result can be taken without blocking.
    Outcome WaitForResult(Session& session, Clock::time_point deadline) {
        PGconn* conn = session.connection->Get();
        while (PQisBusy(conn)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return Cancel(session);
            pollfd fd{PQsocket(conn), POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return Outcome::Broken;
            if (ready > 0 && PQconsumeInput(conn) == 0) return Outcome::Broken;
        }
        return Outcome::Done;
    }

    Outcome Await(Session& session, Clock::time_point deadline, storage::PgResult& last) {
        PGconn* conn = session.connection->Get();
        for (;;) {
            if (Outcome o = WaitForResult(session, deadline); o != Outcome::Done) return o;
            storage::PgResult result(PQgetResult(conn));
            if (!result) break;
            last = std::move(result);
        }
        if (PQstatus(conn) != CONNECTION_OK) return Outcome::Broken;
        if (!last) return Outcome::Broken;
        const ExecStatusType status = PQresultStatus(last.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? Outcome::Done : Outcome::Failed;
    }

    // The client's wait ran out: the statement is cancelled on the server and
    // the connection, whose state is then unknown, is not used again.
    Outcome Cancel(Session& session) {
        if (PGcancel* cancel = PQgetCancel(session.connection->Get())) {
            char error[256];
            (void)PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
        return Outcome::TimedOut;
    }

    // Runs a statement prepared on this connection (prepared now when new).
    Outcome Execute(Session& session, const std::string& sql, const std::vector<sql::Literal>& params,
                    std::size_t count, Clock::time_point deadline, storage::PgResult& result) {
        const std::string* name = nullptr;
        if (Outcome o = Prepared(session, sql, deadline, name, result); o != Outcome::Done) return o;
        if (!SendPrepared(session.connection->Get(), *name, params, count)) return Outcome::Broken;
        return Await(session, deadline, result);
    }

    // The name of `sql` prepared on this connection, preparing it now when new.
    Outcome Prepared(Session& session, const std::string& sql, Clock::time_point deadline,
                     const std::string*& name, storage::PgResult& result) {
        PGconn* conn = session.connection->Get();
        auto found = session.prepared.find(sql);
        if (found == session.prepared.end()) {
            if (session.prepared.size() >= kMaxPreparedStatements) {
                storage::PgResult ignored;
                if (!PQsendQuery(conn, "DEALLOCATE ALL")) return Outcome::Broken;
                if (Outcome o = Await(session, deadline, ignored); o != Outcome::Done) return o;
                session.prepared.clear();
            }
            std::string fresh = "s" + std::to_string(session.nextName++);
            if (!PQsendPrepare(conn, fresh.c_str(), sql.c_str(), 0, nullptr)) return Outcome::Broken;
            storage::PgResult prepared;
            if (Outcome o = Await(session, deadline, prepared); o != Outcome::Done) {
                result = std::move(prepared);
                return o;
            }
            found = session.prepared.emplace(sql, std::move(fresh)).first;
        }
        name = &found->second;
        return Outcome::Done;
    }

    static bool SendPrepared(PGconn* conn, const std::string& name, const std::vector<sql::Literal>& params,
                             std::size_t count) {
        std::vector<std::string> texts(count);
        std::vector<const char*> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            const sql::Literal& p = params[i];
            texts[i] = p.kind == sql::Literal::Kind::Integer ? std::to_string(p.integer) : p.text;
            values[i] = texts[i].c_str();
        }
        return PQsendQueryPrepared(conn, name.c_str(), static_cast<int>(count), values.data(), nullptr,
                                   nullptr, 0) != 0;
    }

    // One statement of our own, unprepared (BEGIN, COMMIT, ROLLBACK).
    Outcome Plain(Session& session, const char* sql, Clock::time_point deadline, storage::PgResult& result) {
        if (!PQsendQuery(session.connection->Get(), sql)) return Outcome::Broken;
        return Await(session, deadline, result);
    }

    // A failed insert's transaction is ended before the connection runs
    // anything else; a connection that cannot end it is not used again.
    std::optional<Reply> RolledBack(Session& session, const Job& job, std::optional<Reply> reply) {
        if (job.compiled.lockSql.empty() || !session.connection) return reply;
        storage::PgResult ignored;
        if (Plain(session, "ROLLBACK", Clock::now() + std::chrono::seconds(1), ignored) != Outcome::Done)
            Drop(session);
        return reply;
    }

    bool RunHealth(Session& session, Clock::time_point deadline) {
        if (!Ready(session, readState)) return false;
        storage::PgResult result;
        if (!PQsendQuery(session.connection->Get(), "SELECT 1")) {
            Drop(session);
            return false;
        }
        const Outcome outcome = Await(session, deadline, result);
        if (outcome == Outcome::Broken || outcome == Outcome::TimedOut) Drop(session);
        return outcome == Outcome::Done;
    }

    Reply Run(Session& session, const Job& job, Session* replica = nullptr) {
        const bool read = job.compiled.kind == CompiledStatement::Kind::Select;
        // A read that found its connection closed under it (the database
        // restarted) is tried once more on a new one; a write is not, since
        // it may have been committed before the connection went.
        gateway::FailureState& state = read ? readState : writeState;
        for (int attempt = 0;; ++attempt) {
            if (!Ready(session, state)) return Unavailable();
            std::optional<Reply> reply =
                read && job.cacheable ? FromCache(session, job, replica) : Statement(session, job);
            if (reply) return std::move(*reply);
            if (!read || attempt > 0) {
                state.Failing("the database connection was lost: " + session.lost);
                return Unavailable();
            }
        }
    }

    // The reply to a statement run as it is; nullopt when the connection broke.
    std::optional<Reply> Statement(Session& session, const Job& job) {
        const CompiledStatement& compiled = job.compiled;
        storage::PgResult result;
        const bool locked = !compiled.lockSql.empty();
        // The insert takes its writer's lock first, in its own transaction, so
        // that the card limit of a concurrent insert by the same writer counts it.
        if (locked) {
            if (Outcome o = Plain(session, "BEGIN", job.deadline, result); o != Outcome::Done)
                return Failure(session, compiled, o, result);
            if (Outcome o = Execute(session, compiled.lockSql, compiled.params, 1, job.deadline, result);
                o != Outcome::Done)
                return RolledBack(session, job, Failure(session, compiled, o, result));
        }
        Outcome outcome =
            Execute(session, compiled.sql, compiled.params, compiled.params.size(), job.deadline, result);
        if (outcome != Outcome::Done)
            return RolledBack(session, job, Failure(session, compiled, outcome, result));
        if (locked) {
            storage::PgResult committed;
            outcome = Plain(session, "COMMIT", job.deadline, committed);
            if (outcome != Outcome::Done)
                return RolledBack(session, job, Failure(session, compiled, outcome, committed));
        }
        return Answer(result.get(), compiled);
    }

    // The answer to a statement that ran, from its result.
    Reply Answer(const PGresult* r, const CompiledStatement& compiled) {
        switch (compiled.answer) {
            case CompiledStatement::Answer::Rows:
                return RowsOf(r, compiled);
            case CompiledStatement::Answer::Soft: {
                std::string body;
                const int rows = PQntuples(r);
                for (int i = 0; i < rows; ++i) body += PgRow{r, i}.Int(0) != 0 ? '1' : '0';
                gateway::AppendInt(body, rows);
                return Text(200, std::move(body));
            }
            case CompiledStatement::Answer::InsertedId: {
                // The writer's card limit is part of the insert: no row, no id.
                if (PQntuples(r) == 0)
                    return Text(403, "refused: a writer keeps at most " +
                                         std::to_string(compiled.maxCustomCards) + " custom cards");
                std::string body;
                gateway::AppendInt(body, PgRow{r, 0}.Int(0));
                return Text(200, std::move(body));
            }
            case CompiledStatement::Answer::Reported:
                if (std::atoll(PQcmdTuples(const_cast<PGresult*>(r))) == 0)
                    return gateway::NotReported(compiled);
                return Text(200, "1");
            case CompiledStatement::Answer::ShareCode:
                return Text(200, compiled.params[0].text);
            case CompiledStatement::Answer::ChangedRows: {
                std::string body;
                gateway::AppendInt(body, std::atoll(PQcmdTuples(const_cast<PGresult*>(r))));
                return Text(200, std::move(body));
            }
        }
        return Text(500, "internal error");
    }

    Reply RowsOf(const PGresult* r, const CompiledStatement& compiled) {
        gateway::Front::RowsBody body = front.Rows();
        const int rows = PQntuples(r);
        for (int i = 0; i < rows; ++i) {
            if (!body.Add(PgRow{r, i}, compiled)) return front.TooLarge(compiled);
        }
        return body.Finish();
    }

    // A catalogue read: the generation (as the listener last heard it, or
    // read now while it is not listening), then the cache or the rows to fill
    // it: from the read database when it has replayed that generation's
    // change, else from the primary.
    std::optional<Reply> FromCache(Session& session, const Job& job, Session* replica) {
        const CompiledStatement& compiled = job.compiled;
        Outcome outcome = Outcome::Done;
        std::int64_t generation = 0;
        std::uint64_t lsn = 0;
        if (listening.load(std::memory_order_acquire)) {
            generation = knownGeneration.load();
            lsn = targetLsn.load();
        } else {
            storage::PgResult generationResult;
            outcome = Execute(session, GenerationSql(), {}, 0, job.deadline, generationResult);
            if (outcome != Outcome::Done) return Failure(session, compiled, outcome, generationResult);
            if (PQntuples(generationResult.get()) != 1) return Statement(session, job);
            generation = RaiseFrom(generationResult.get());
            if (Replicated())
                lsn = ParseLsn(PgRow{generationResult.get(), 0}.Text(1)).value_or(~std::uint64_t{0});
        }
        if (auto entry = cache.Find(job.cacheKey, generation)) return front.FromEntry(*entry, compiled);

        if (replica && Replicated()) {
            if (std::optional<Reply> reply = FillFromReplica(session, *replica, job, generation, lsn))
                return reply;
        }
        storage::PgResult result;
        outcome = Execute(session, CatalogCache::FillSql(compiled), compiled.params,
                          CatalogCache::FillParams(compiled), job.deadline, result);
        if (outcome != Outcome::Done) return Failure(session, compiled, outcome, result);
        return Fill(session, job, generation, result.get());
    }

    // The entry made of a fill's rows, kept, and the reply from it; a fill
    // the cache cannot take is answered by the statement as it is, on `session`.
    std::optional<Reply> Fill(Session& session, const Job& job, std::int64_t generation,
                              const PGresult* rows) {
        gateway::Front::EntryFill fill(cache, job.cacheKey, generation);
        const int count = PQntuples(rows);
        for (int i = 0; i < count; ++i) {
            if (!fill.Add(PgRow{rows, i}, job.compiled)) return Statement(session, job);
        }
        return front.Keep(cache, job.cacheKey, std::move(fill), job.compiled);
    }

    // The fill on the read database, once it has replayed the change of
    // `generation` (at the primary's position `lsn`): waited for up to the
    // lag bound, and at most half of what the request has left, so that the
    // primary can still answer it. Nullopt when the primary is to fill it:
    // the read database is down, behind or failed the read.
    std::optional<Reply> FillFromReplica(Session& primary, Session& replica, const Job& job,
                                         std::int64_t generation, std::uint64_t lsn) {
        if (!replicaUsable.load(std::memory_order_acquire)) return std::nullopt;
        // The wait ends at `until`; a statement of the read database's that
        // runs past `latest` is its failure.
        const auto now = Clock::now();
        const auto latest = now + (job.deadline - now) / 2;
        const auto until = std::min(now + std::chrono::milliseconds(options.readMaxLagMs), latest);
        if (!ReplicaReady(replica)) return std::nullopt;
        for (;;) {
            storage::PgResult state;
            if (Outcome o = Execute(replica, kReplicaStateSql, {}, 0, latest, state); o != Outcome::Done)
                return ReplicaFailed(replica, o, state);
            const std::optional<std::uint64_t> replayed = ParseLsn(PgRow{state.get(), 0}.Text(1));
            if (PQntuples(state.get()) != 1 || !replayed)
                return ReplicaFailed(replica, Outcome::Failed, state);
            if (PgRow{state.get(), 0}.Int(0) >= generation && *replayed >= lsn) break;
            if (Clock::now() + kReplayPoll >= until) return std::nullopt;
            std::this_thread::sleep_for(kReplayPoll);
        }
        const CompiledStatement& compiled = job.compiled;
        storage::PgResult result;
        if (Outcome o = Execute(replica, CatalogCache::FillSql(compiled), compiled.params,
                                CatalogCache::FillParams(compiled), latest, result);
            o != Outcome::Done)
            return ReplicaFailed(replica, o, result);
        return Fill(primary, job, generation, result.get());
    }

    // A connection to the read database, made while the watcher finds it usable.
    bool ReplicaReady(Session& replica) {
        if (replica.connection) {
            PGconn* conn = replica.connection->Get();
            if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK) Drop(replica);
        }
        if (replica.connection) return true;
        storage::PgConnection::Settings settings;
        settings.connectTimeoutSeconds = 2;
        settings.statementTimeoutMs = options.statementTimeoutMs;
        auto connection = storage::PgConnection::Open(options.readUrl, settings);
        if (!connection) {
            ReplicaState("cannot be reached: " + connection.ErrorText());
            return false;
        }
        replica.connection = std::move(connection.Value());
        return true;
    }

    // A read the read database failed: its connection is not used again,
    // the primary takes the read, and the watcher says when it is back.
    std::optional<Reply> ReplicaFailed(Session& replica, Outcome outcome, const storage::PgResult& result) {
        std::string why = outcome == Outcome::TimedOut ? std::string("did not answer in time")
                          : outcome == Outcome::Broken
                              ? "lost the connection: " + replica.connection->ErrorText()
                              : "failed a read: " + storage::PgErrorText(result.get());
        Drop(replica);
        ReplicaState(why);
        return std::nullopt;
    }

    // Whether catalogue fills may go to the read database; `why` not, when
    // they may not. Said once when it starts and once when it ends.
    void ReplicaState(const std::string& why) {
        std::lock_guard lock(replicaMutex);
        const bool usable = why.empty();
        const bool was = replicaUsable.exchange(usable, std::memory_order_acq_rel);
        if (!usable) replicaNote = why;
        if (was == usable && replicaSaid) return;
        replicaSaid = true;
        if (usable)
            Log("gateway: catalogue reads go to the read database " +
                storage::RedactPassword(options.readUrl));
        else
            Log("gateway: catalogue reads go to the primary: the read database " +
                storage::RedactPassword(options.readUrl) + " " + why);
    }

    // The read database's watcher: every readCheckMs it reads the primary's
    // WAL position and how far the read database has replayed; the lag is
    // the age of the oldest position the read database has not reached.
    // Past the bound, or while it cannot be reached or is no standby (it
    // was promoted), the catalogue fills go to the primary.
    void WatchLoop() {
        std::unique_ptr<storage::PgConnection> primary, replica;
        std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
        while (!stopping) {
            ReplicaState(Watch(primary, replica, samples));
            Pause(std::chrono::milliseconds(std::max(1, options.readCheckMs)));
        }
    }

    std::string Watch(std::unique_ptr<storage::PgConnection>& primary,
                      std::unique_ptr<storage::PgConnection>& replica,
                      std::deque<std::pair<Clock::time_point, std::uint64_t>>& samples) {
        storage::PgConnection::Settings settings;
        settings.connectTimeoutSeconds = 2;
        settings.statementTimeoutMs = std::max(1, options.readMaxLagMs);
        settings.applicationName = kWatcherName;
        settings.keepalives = true;
        if (!primary || primary->Broken()) {
            auto opened = storage::PgConnection::Open(url, settings);
            primary = opened ? std::move(opened.Value()) : nullptr;
        }
        // Without the primary's position the lag is that of the last one known.
        if (primary) {
            auto position = primary->Exec("SELECT pg_current_wal_lsn()");
            const auto lsn = position ? ParseLsn(PgRow{position.Value().get(), 0}.Text(0)) : std::nullopt;
            if (!lsn)
                primary.reset();
            else if (samples.size() < kMaxLagSamples)
                samples.emplace_back(Clock::now(), *lsn);
        }
        if (!replica || replica->Broken()) {
            auto opened = storage::PgConnection::Open(options.readUrl, settings);
            if (!opened) return "cannot be reached: " + opened.ErrorText();
            replica = std::move(opened.Value());
        }
        auto state = replica->Exec("SELECT pg_is_in_recovery(), pg_last_wal_replay_lsn()");
        if (!state) {
            std::string why = state.ErrorText();
            replica.reset();
            return "failed a read: " + why;
        }
        const PGresult* row = state.Value().get();
        if (PQntuples(row) != 1 || PgRow{row, 0}.Text(0) != "t")
            return "is not a hot standby (it was promoted?)";
        const std::optional<std::uint64_t> replayed = ParseLsn(PgRow{row, 0}.Text(1));
        if (!replayed) return "is not a hot standby";
        while (!samples.empty() && samples.front().second <= *replayed) samples.pop_front();
        if (samples.empty()) return {};
        const auto lag =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - samples.front().first)
                .count();
        if (lag <= options.readMaxLagMs) return {};
        return "lags " + std::to_string(lag) + " ms behind the primary (the bound is " +
               std::to_string(options.readMaxLagMs) + " ms)";
    }

    // A statement's failure that will not pass by itself; those that may are
    // said by the failure states. The compiled SQL holds no literal, so it is
    // safe to log whole.
    void LogFault(const CompiledStatement& compiled, const storage::PgResult& result) {
        const std::string code = SqlState(result);
        if (IsBusyState(code) || IsGoneState(code)) return;
        Log("gateway: " + storage::PgErrorText(result.get()) + " | " + compiled.sql);
    }

    // nullopt: the connection broke (the caller may try again on a new one).
    std::optional<Reply> Failure(Session& session, const CompiledStatement& compiled, Outcome outcome,
                                 const storage::PgResult& result) {
        gateway::FailureState& state =
            compiled.kind == CompiledStatement::Kind::Select ? readState : writeState;
        if (outcome == Outcome::TimedOut) {
            state.Failing("statements passed the " + std::to_string(options.waitTimeoutMs) +
                          " ms wait and were cancelled");
            Drop(session);
            return Busy();
        }
        if (outcome == Outcome::Broken) {
            // Said only if the request is answered 503: a read is tried again.
            session.lost = session.connection->ErrorText();
            Drop(session);
            return std::nullopt;
        }
        const std::string code = SqlState(result);
        LogFault(compiled, result);
        if (IsBusyState(code)) {
            state.Failing(storage::PgErrorText(result.get()));
            return Busy();
        }
        if (IsGoneState(code)) {
            state.Failing(storage::PgErrorText(result.get()));
            Drop(session);
            return Unavailable();
        }
        if (code == "42501") return Text(400, "refused by the database's access rules");
        return Text(500, "database error");
    }

    const std::string url;
    GatewayOptions options;
    const gateway::Front front{options, Dialect::Postgres};
    CatalogCache cache;
    gateway::JobQueue<Job> jobs;
    gateway::JobQueue<Job> writes;
    std::thread writer;
    std::atomic<Clock::rep> retryAt{0};
    gateway::FailureState readState{front, "reads", options.recoveryQuietMs};
    gateway::FailureState writeState{front, "writes", options.recoveryQuietMs};
    gateway::CustomRowCap rowCap{front, options.maxCustomRows};  // the writer's
    std::vector<std::thread> workers;
    // The listener's: whether it is listening now, and the newest generation
    // it (or any catalogue read) has seen.
    std::atomic<bool> listening{false};
    std::atomic<std::int64_t> knownGeneration{0};
    std::atomic<bool> stopping{false};
    int wake = -1;  // an eventfd, written when the gateway closes
    std::thread listener;
    // With a read database: the primary's position at (or after) the commit
    // of knownGeneration, which a fill waits for the read database to reach;
    // whether the watcher finds it usable, and why not.
    std::mutex raiseMutex;
    std::atomic<std::uint64_t> targetLsn{0};
    std::atomic<bool> replicaUsable{false};
    mutable std::mutex replicaMutex;
    std::string replicaNote = "is not checked yet";
    bool replicaSaid = false;
    std::thread watcher;
};

}  // namespace

base::Result<std::unique_ptr<Gateway>> OpenPostgresGateway(const std::string& url, GatewayOptions options) {
    storage::PgConnection::Settings settings;
    settings.statementTimeoutMs = options.statementTimeoutMs;
    auto connection = storage::PgConnection::Open(url, settings);
    if (!connection) return base::Error{storage::RedactPassword(url) + ": " + connection.ErrorText()};
    auto migrated = storage::MigrateSchema(*connection.Value());
    if (!migrated) return base::Error{storage::RedactPassword(url) + ": " + migrated.ErrorText()};
    const unsigned connections = options.poolConnections
                                     ? options.poolConnections
                                     : std::clamp(2 * std::thread::hardware_concurrency(), 8u, 64u);
    if (!options.readUrl.empty()) {
        // A read database that answers must be a standby: the primary (or
        // another server) there would be read as if it replayed this one.
        storage::PgConnection::Settings replicaSettings;
        replicaSettings.connectTimeoutSeconds = 2;
        auto replica = storage::PgConnection::Open(options.readUrl, replicaSettings);
        if (replica) {
            auto recovery = replica.Value()->Exec("SELECT pg_is_in_recovery()");
            if (recovery && std::string_view(PQgetvalue(recovery.Value().get(), 0, 0)) != "t")
                return base::Error{"the read database " + storage::RedactPassword(options.readUrl) +
                                   " is not a hot standby; --read-db names a standby of --db"};
        }
    }
    std::unique_ptr<Gateway> gateway =
        std::make_unique<PostgresGateway>(url, std::move(options), connections);
    return gateway;
}

}  // namespace server
