// The statement gateway over SQLite; see SqliteGateway.h.
//
// The soft endpoint's "rownbr" is the number of Soft_manager rows the client
// asks about (1 when absent, at most 100). The answer is the soft value of each
// matching row, "1" or "0", followed by the number of rows written, in decimal:
// switched on for the app's one row gives "1" + "1" = "11"; off gives "01";
// no such row gives "0". The app looks only for "11".
#include "server/gateway/SqliteGateway.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "server/gateway/Authorizer.h"
#include "server/gateway/CatalogCache.h"
#include "server/gateway/GatewayFront.h"
#include "server/gateway/JobQueue.h"
#include "server/gateway/JsonText.h"
#include "server/gateway/OpenGateway.h"
#include "server/gateway/Policy.h"
#include "server/gateway/RowJson.h"
#include "server/sql/Parser.h"
#include "server/storage/Schema.h"

namespace server {

namespace {

constexpr std::size_t kMaxCachedStatements = 256;
// Writes in one group at most: bounds how long the first waits for the last.
constexpr std::size_t kMaxGroup = 1024;

// One connection and the statements prepared on it, keyed by their SQL. Each
// belongs to one thread of the gateway.
struct Session {
    std::unique_ptr<storage::Connection> connection;
    std::unordered_map<std::string, std::unique_ptr<storage::Statement>> statements;
    bool writer = false;  // the writer thread's: its failures may call for a fresh connection
};

// A checked statement on its way to a reader or the writer.
struct Job {
    CompiledStatement compiled;
    Gateway::Done done;
    // A catalogue read that missed the cache: the reader fills the entry
    // `cacheKey` at the generation read before the job was queued.
    bool fill = false;
    std::string cacheKey;
    std::int64_t generation = 0;
};

using JobQueue = gateway::JobQueue<Job>;
using gateway::Busy;
using gateway::Json;
using gateway::Text;

// Reads the catalogue generation for the callers of Submit (the network
// threads) on connections of their own: read-only, running only this one
// statement, with no busy wait, so a lock held elsewhere never holds a caller
// up (the read then goes to the readers, uncached). A WAL reader takes no lock
// a writer holds, so that is rare. Slots are tried in turn from one picked by
// the calling thread, so callers seldom meet on one.
class GenerationReader {
public:
    static base::Result<std::unique_ptr<GenerationReader>> Open(const std::filesystem::path& path,
                                                                unsigned slots) {
        auto reader = std::make_unique<GenerationReader>();
        reader->slots = std::vector<Slot>(slots);
        storage::Connection::Settings settings;
        settings.readOnly = true;
        settings.busyTimeoutMs = 0;
        for (Slot& slot : reader->slots) {
            auto connection = storage::Connection::Open(path, settings);
            if (!connection) return base::Error{connection.ErrorText()};
            auto statement = connection.Value()->Prepare(storage::kCatalogGenerationSql, true);
            if (!statement) return base::Error{statement.ErrorText()};
            slot.connection = std::move(connection.Value());
            slot.statement = std::move(statement.Value());
        }
        return reader;
    }

    std::optional<std::int64_t> Generation() {
        thread_local const std::size_t home = std::hash<std::thread::id>{}(std::this_thread::get_id());
        const std::size_t count = slots.size();
        for (std::size_t i = 0; i <= count; ++i) {
            Slot& slot = slots[(home + i) % count];
            std::unique_lock lock(slot.mutex, std::defer_lock);
            if (i < count ? !lock.try_lock() : (lock.lock(), false)) continue;
            const int rc = slot.statement->Step();
            std::optional<std::int64_t> generation;
            if (rc == SQLITE_ROW) generation = slot.statement->Int(0);
            slot.statement->Reset();
            return generation;
        }
        return std::nullopt;
    }

private:
    struct alignas(64) Slot {
        std::mutex mutex;
        std::unique_ptr<storage::Connection> connection;
        std::unique_ptr<storage::Statement> statement;
    };
    std::vector<Slot> slots;
};

// The custom cards' count for the writer's cap on them.
struct CustomRowCounter {
    std::unique_ptr<storage::Connection> connection;
    std::unique_ptr<storage::Statement> statement;

    static base::Result<std::unique_ptr<CustomRowCounter>> Open(const std::filesystem::path& path,
                                                                storage::Connection::Settings settings) {
        settings.readOnly = true;
        auto counter = std::make_unique<CustomRowCounter>();
        auto connection = storage::Connection::Open(path, settings);
        if (!connection) return base::Error{connection.ErrorText()};
        auto statement = connection.Value()->Prepare(storage::kCustomCardCountSql, true);
        if (!statement) return base::Error{statement.ErrorText()};
        counter->connection = std::move(connection.Value());
        counter->statement = std::move(statement.Value());
        return counter;
    }
};

// Which file a path names now: a database folder removed or a file replaced
// under a running server would otherwise take its writes into a deleted file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// The file is gone or replaced: only the operator can mend that.
Reply FileLost() {
    return gateway::Unavailable(30);
}

// What a failed SQLite call means for its request: a failure that may pass
// (answered 503 and said once, not once a request) or a fault (500).
enum class Failure { Busy, Full, Unavailable, Fault };

Failure Classify(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL:  // a WAL lock lost to another process
            return Failure::Busy;
        case SQLITE_FULL:
            return Failure::Full;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
            return Failure::Unavailable;
        default:
            return Failure::Fault;
    }
}

Reply ReplyFor(Failure failure) {
    switch (failure) {
        case Failure::Busy:
            return Busy();
        case Failure::Full:
            return gateway::Unavailable(30);  // someone has to make room
        case Failure::Unavailable:
            return gateway::Unavailable(5);
        case Failure::Fault:
            break;
    }
    return Text(500, "database error");
}

std::string CauseOf(Failure failure, std::string_view error) {
    switch (failure) {
        case Failure::Busy:
            return "the database is locked by another process: " + std::string(error);
        case Failure::Full:
            return "the disk is full: " + std::string(error);
        default:
            return std::string(error);
    }
}

class SqliteGateway final : public Gateway {
public:
    SqliteGateway(GatewayOptions options, std::filesystem::path path, FileIdentity identity,
                  std::unique_ptr<Session> writerSession, std::unique_ptr<CustomRowCounter> counter,
                  std::vector<std::unique_ptr<Session>> readerSessions,
                  std::unique_ptr<GenerationReader> generations)
        : options(std::move(options)),
          path(std::move(path)),
          identity(identity),
          writerSession(std::move(writerSession)),
          counter(std::move(counter)),
          generations(std::move(generations)),
          cache(this->options.cacheBytes) {
        writer = std::thread([this] { WriterLoop(); });
        for (auto& session : readerSessions)
            readers.emplace_back([this, session = std::move(session)] { ReaderLoop(*session); });
    }

    ~SqliteGateway() override {
        writes.Close();
        reads.Close();
        writer.join();
        for (std::thread& reader : readers) reader.join();
    }

    Reply Handle(Endpoint endpoint, std::string_view query, std::optional<std::string_view> rownbr) override {
        return gateway::WaitForReply(*this, endpoint, query, rownbr);
    }

    // The trivial query is the catalogue generation's read, on a connection
    // that never waits for a lock.
    void Health(std::function<void(bool)> healthy) override {
        healthy(StillOurFileLately() && generations->Generation().has_value());
    }

    void Submit(Endpoint endpoint, std::string query, std::optional<std::string> rownbr, Done done) override {
        CompileLimits limits;
        if (auto refused = front.Limits(endpoint, query, rownbr, limits)) return done(std::move(*refused));
        // The app asks the same few content queries over and over: their
        // checked form is kept per thread, so a cached answer costs no parse.
        if (endpoint == Endpoint::Content && options.cacheBytes > 0) {
            if (const CheckedRead* known = KnownReads().Find(serial, query)) {
                if (AnswerFromCache(known->compiled, known->cacheKey, done)) return;
            }
        }
        CompiledStatement compiled;
        if (auto refused = front.Check(endpoint, query, limits, compiled)) return done(std::move(*refused));
        const bool read = compiled.kind == CompiledStatement::Kind::Select;
        if (read && options.cacheBytes > 0 && CatalogCache::Cacheable(compiled)) {
            std::string key = CatalogCache::Key(compiled);
            const CheckedRead& known = KnownReads().Add(serial, query, std::move(compiled), std::move(key));
            if (AnswerFromCache(known.compiled, known.cacheKey, done)) return;
            // The generation could not be read: the read goes to the readers as it is.
            Job job;
            job.compiled = known.compiled;
            job.done = std::move(done);
            reads.Push(std::move(job));
            return;
        }
        Job job;
        job.compiled = std::move(compiled);
        job.done = std::move(done);
        (read ? reads : writes).Push(std::move(job));
    }

private:
    // A content query that passed the policy and may be cached, by its text.
    struct CheckedRead {
        CompiledStatement compiled;
        std::string cacheKey;
    };
    // Per thread: a thread serves any gateway, and `serial` tells them apart.
    class KnownReadMap {
    public:
        const CheckedRead* Find(std::uint64_t owner, const std::string& query) {
            if (owner != this->owner) return nullptr;
            auto found = reads.find(query);
            return found == reads.end() ? nullptr : &found->second;
        }
        const CheckedRead& Add(std::uint64_t owner, const std::string& query, CompiledStatement compiled,
                               std::string cacheKey) {
            if (query.size() > kMaxKnownQuery) return Scratch(std::move(compiled), std::move(cacheKey));
            if (owner != this->owner || reads.size() >= kMaxKnownReads) {
                reads.clear();
                this->owner = owner;
            }
            return reads.insert_or_assign(query, CheckedRead{std::move(compiled), std::move(cacheKey)})
                .first->second;
        }

    private:
        // The app's queries are a few hundred bytes: longer ones are not kept,
        // so the map stays small whatever clients send.
        static constexpr std::size_t kMaxKnownReads = 256;
        static constexpr std::size_t kMaxKnownQuery = 2048;
        const CheckedRead& Scratch(CompiledStatement compiled, std::string cacheKey) {
            scratch = CheckedRead{std::move(compiled), std::move(cacheKey)};
            return scratch;
        }
        CheckedRead scratch;
        std::uint64_t owner = 0;
        std::unordered_map<std::string, CheckedRead> reads;
    };
    static KnownReadMap& KnownReads() {
        thread_local KnownReadMap map;
        return map;
    }
    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }

    // Answers a cacheable read from the cache (true), or queues it for a
    // reader that fills its entry (true), or, when the catalogue generation
    // cannot be read now, leaves `done` to the caller (false).
    bool AnswerFromCache(const CompiledStatement& compiled, const std::string& key, Done& done) {
        if (!StillOurFileLately()) {
            done(FileLost());
            return true;
        }
        std::optional<std::int64_t> generation = generations->Generation();
        if (!generation) return false;
        // A hit is answered here and now: no database but the generation, no other thread.
        if (auto entry = cache.Find(key, *generation)) {
            readState.Working();
            done(front.FromEntry(*entry, compiled));
            return true;
        }
        Job job;
        job.compiled = compiled;
        job.done = std::move(done);
        job.fill = true;
        job.cacheKey = key;
        job.generation = *generation;
        reads.Push(std::move(job));
        return true;
    }

    const std::uint64_t serial = NextSerial();
    GatewayOptions options;
    const gateway::Front front{options, Dialect::Sqlite};
    const std::filesystem::path path;
    const FileIdentity identity;  // of the file opened at start
    std::atomic<bool> fileLost{false};
    std::atomic<std::chrono::steady_clock::rep> fileLookedAt{0};
    bool writerBroken = false;  // the writer's only: open its connection again
    int failedCode = 0;         // the writer's only: the last statement's failure
    gateway::FailureState readState{front, "reads", options.recoveryQuietMs};
    gateway::FailureState writeState{front, "writes", options.recoveryQuietMs};
    std::unique_ptr<Session> writerSession;
    std::unique_ptr<CustomRowCounter> counter;
    gateway::CustomRowCap rowCap{front, options.maxCustomRows};
    std::unique_ptr<GenerationReader> generations;
    CatalogCache cache;
    JobQueue reads;
    JobQueue writes;
    std::thread writer;
    std::vector<std::thread> readers;

    void Log(const std::string& line) const { front.Log(line); }

    void ReaderLoop(Session& session) {
        while (std::optional<Job> job = reads.TakeOne()) {
            Reply reply;
            try {
                // A reader still reads the file it opened after the file is
                // removed: its answers would never change again.
                if (!StillOurFileLately())
                    reply = FileLost();
                else
                    reply = job->fill ? Fill(session, *job) : Execute(session, job->compiled);
            } catch (const std::exception& e) {
                Log(std::string("gateway: a read failed: ") + e.what());
                reply = Text(500, "internal error");
            }
            if (reply.status < 500) readState.Working();
            job->done(std::move(reply));
        }
    }

    // A write group that could not begin, run or commit: every write of it
    // gets the answer of that failure.
    void FailGroup(std::vector<Reply>& replies, int rc, const std::string& what, const std::string& error) {
        const Failure failure = Classify(rc);
        if (failure == Failure::Fault)
            Log("gateway: " + what + " (" + std::to_string(replies.size()) + " writes refused): " + error);
        else
            writeState.Failing(CauseOf(failure, error));
        for (Reply& reply : replies) reply = ReplyFor(failure);
    }

    // Group commit: the lock is taken first, then every write that waits
    // (those that came while the lock was awaited too) runs in the one
    // transaction, and each is answered once it is committed.
    void WriterLoop() {
        std::vector<Job> group;
        std::vector<Reply> replies;
        while (writes.WaitForJobs()) {
            if (!StillOurFile()) {
                writes.Take(group, kMaxGroup);
                for (Job& job : group) job.done(FileLost());
                group.clear();
                continue;
            }
            if (!writerSession) ReopenWriter();
            if (!writerSession) {
                writes.Take(group, kMaxGroup);
                for (Job& job : group) job.done(ReplyFor(Failure::Unavailable));
                group.clear();
                continue;
            }
            Session& session = *writerSession;
            storage::Connection& connection = *session.connection;
            auto begun = connection.Exec("BEGIN IMMEDIATE");
            const int beginCode = sqlite3_errcode(connection.Get());
            writes.Take(group, kMaxGroup);
            replies.assign(group.size(), Reply{});
            if (!begun) {
                NoteFailure(session, beginCode);
                FailGroup(replies, beginCode, "cannot begin a write", begun.ErrorText());
            } else {
                bool rolledBack = false;
                failedCode = 0;
                CountCustomRowsWhenDue(group);
                for (std::size_t i = 0; i < group.size() && !rolledBack; ++i) {
                    if (group[i].compiled.kind == CompiledStatement::Kind::Insert && !rowCap.Admit()) {
                        replies[i] = rowCap.Full();
                        continue;
                    }
                    try {
                        replies[i] = Execute(session, group[i].compiled);
                    } catch (const std::exception& e) {
                        Log(std::string("gateway: a write failed: ") + e.what());
                        replies[i] = Text(500, "internal error");
                    }
                    rolledBack = sqlite3_get_autocommit(connection.Get()) != 0;
                }
                if (!rolledBack) {
                    auto commit = connection.Exec("COMMIT");
                    // Removed while this group ran: what it wrote went into a
                    // deleted file, so it is not acknowledged.
                    if (commit && !StillOurFile()) {
                        for (Reply& reply : replies) reply = FileLost();
                    } else if (commit) {
                        const bool anyFailed =
                            std::any_of(replies.begin(), replies.end(),
                                        [](const Reply& reply) { return reply.status >= 500; });
                        if (!anyFailed) writeState.Working();
                    } else {
                        const int commitCode = sqlite3_errcode(connection.Get());
                        NoteFailure(session, commitCode);
                        (void)connection.Exec("ROLLBACK");
                        FailGroup(replies, commitCode, "a commit failed", commit.ErrorText());
                    }
                } else {
                    // Some failures (a full disk, an I/O error) end the whole
                    // transaction: the writes before it are gone too.
                    FailGroup(replies, failedCode, "a write group was rolled back by SQLite",
                              session.connection->ErrorText());
                }
            }
            // A connection that finds its file read-only (it was, when the
            // connection opened or since) stays so: it is dropped and opened
            // afresh for the next group, whose writes then succeed.
            if (writerBroken) {
                writerBroken = false;
                writerSession.reset();
            }
            for (std::size_t i = 0; i < group.size(); ++i) rowCap.Written(group[i].compiled, replies[i]);
            for (std::size_t i = 0; i < group.size(); ++i) group[i].done(std::move(replies[i]));
            group.clear();
        }
    }

    // Counted on a connection of its own: the writer's authorizer lets no
    // statement call count(). It reads what is committed, which is all there
    // is while the writer holds the write lock.
    void CountCustomRowsWhenDue(const std::vector<Job>& group) {
        rowCap.BeginGroup();
        if (!rowCap.CountDue()) return;
        const bool inserts = std::any_of(group.begin(), group.end(), [](const Job& job) {
            return job.compiled.kind == CompiledStatement::Kind::Insert;
        });
        if (!inserts) return;
        storage::Statement& count = *counter->statement;
        if (count.Step() == SQLITE_ROW) rowCap.Counted(count.Int(0));
        count.Reset();
    }

    // Same device and inode as the file opened at start. When not, every
    // request is answered 503 (and it is said loudly, once) rather than a
    // write answered 200 for a file that no longer exists. Any thread.
    bool StillOurFile() {
        const std::optional<FileIdentity> now = IdentityOf(path);
        const bool ours = now && *now == identity;
        const bool wasLost = fileLost.exchange(!ours);
        if (!ours && !wasLost) {
            Log("gateway: ALERT: the database file " + path.string() +
                " is no longer the one this server opened (removed or replaced); every request is answered "
                "503 until the server is restarted");
        } else if (ours && wasLost) {
            Log("gateway: the database file " + path.string() + " is back; requests are served again");
        }
        return ours;
    }

    // The same for reads, looked at once every 100 ms at most: reads are
    // many, and answered from a file that is gone they would be stale.
    bool StillOurFileLately() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto last = fileLookedAt.load(std::memory_order_relaxed);
        constexpr auto every =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(100))
                .count();
        if (now - last < every || !fileLookedAt.compare_exchange_strong(last, now))
            return !fileLost.load(std::memory_order_relaxed);
        return StillOurFile();
    }

    void ReopenWriter() {
        storage::Connection::Settings settings;
        settings.busyTimeoutMs = options.busyTimeoutMs;
        settings.maxPages = options.sqliteMaxPages;
        auto connection = storage::Connection::Open(path, settings);
        if (!connection) {
            writeState.Failing("cannot open the database for writing: " + connection.ErrorText());
            return;
        }
        if (sqlite3_db_readonly(connection.Value()->Get(), "main") != 0) {
            writeState.Failing("the database can only be read");
            return;
        }
        InstallGatewayAuthorizer(connection.Value()->Get(), Transactions::Allowed);
        writerSession = std::make_unique<Session>();
        writerSession->connection = std::move(connection.Value());
        writerSession->writer = true;
    }

    storage::Statement* StatementFor(Session& session, const std::string& sql) {
        auto found = session.statements.find(sql);
        if (found == session.statements.end()) {
            if (session.statements.size() >= kMaxCachedStatements) session.statements.clear();
            auto prepared = session.connection->Prepare(sql, true);
            if (!prepared) return nullptr;
            found = session.statements.emplace(sql, std::move(prepared.Value())).first;
        }
        return found->second.get();
    }

    static void BindParams(storage::Statement& statement, const CompiledStatement& compiled,
                           std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const sql::Literal& p = compiled.params[i];
            const int index = static_cast<int>(i + 1);
            if (p.kind == sql::Literal::Kind::Integer)
                statement.Bind(index, p.integer);
            else
                statement.Bind(index, std::string_view(p.text));
        }
    }

    // A catalogue read that missed: reads every row the entry keeps, keeps
    // them, and answers from them. An entry too large for the cache is not
    // kept; the statement then runs as it is.
    Reply Fill(Session& session, const Job& job) {
        const CompiledStatement& compiled = job.compiled;
        const std::string sql = CatalogCache::FillSql(compiled);
        storage::Statement* statement = StatementFor(session, sql);
        if (!statement) return DatabaseFailure(session, compiled, sqlite3_errcode(session.connection->Get()));
        BindParams(*statement, compiled, CatalogCache::FillParams(compiled));
        gateway::Front::EntryFill fill(cache, job.cacheKey, job.generation);
        int rc = 0;
        bool fits = true;
        while (fits && (rc = statement->Step()) == SQLITE_ROW) fits = fill.Add(*statement, compiled);
        statement->Reset();
        if (fits && rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        if (!fits) return Execute(session, compiled);
        return front.Keep(cache, job.cacheKey, std::move(fill), compiled);
    }

    // A failure that a fresh connection may not have: the file was read-only
    // or unreachable when this one looked.
    void NoteFailure(const Session& session, int rc) {
        const int code = rc & 0xFF;
        if (session.writer && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_IOERR))
            writerBroken = true;
    }

    Reply DatabaseFailure(Session& session, const CompiledStatement& compiled, int rc) {
        NoteFailure(session, rc);
        if (session.writer) failedCode = rc;
        const Failure failure = Classify(rc);
        if (failure != Failure::Fault) {
            (session.writer ? writeState : readState)
                .Failing(CauseOf(failure, session.connection->ErrorText()));
            return ReplyFor(failure);
        }
        // The compiled SQL holds no literal, so it is safe to log whole.
        Log("gateway: " + session.connection->ErrorText() + " | " + compiled.sql);
        if ((rc & 0xFF) == SQLITE_AUTH) return Text(400, "refused by the database's access rules");
        return Text(500, "database error");
    }

    Reply Execute(Session& session, const CompiledStatement& compiled) {
        storage::Statement* prepared = StatementFor(session, compiled.sql);
        if (!prepared) return DatabaseFailure(session, compiled, sqlite3_errcode(session.connection->Get()));
        storage::Statement& statement = *prepared;
        BindParams(statement, compiled, compiled.params.size());
        Reply reply;
        switch (compiled.answer) {
            case CompiledStatement::Answer::Rows:
                reply = Rows(session, statement, compiled);
                break;
            case CompiledStatement::Answer::Soft:
                reply = Soft(session, statement, compiled);
                break;
            case CompiledStatement::Answer::ChangedRows:
            case CompiledStatement::Answer::InsertedId:
            case CompiledStatement::Answer::Reported:
            case CompiledStatement::Answer::ShareCode:
                reply = Write(session, statement, compiled);
                break;
        }
        statement.Reset();
        return reply;
    }
    Reply Rows(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        gateway::Front::RowsBody body = front.Rows();
        int rc = 0;
        while ((rc = statement.Step()) == SQLITE_ROW) {
            if (!body.Add(statement, compiled)) return front.TooLarge(compiled);
        }
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        return body.Finish();
    }

    Reply Soft(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        std::string body;
        std::int64_t rows = 0;
        int rc = 0;
        while ((rc = statement.Step()) == SQLITE_ROW) {
            body += statement.Int(0) != 0 ? '1' : '0';
            ++rows;
        }
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        gateway::AppendInt(body, rows);
        return Text(200, std::move(body));
    }

    Reply Write(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        const int rc = statement.Step();
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        sqlite3* db = session.connection->Get();
        if (compiled.answer == CompiledStatement::Answer::InsertedId && sqlite3_changes64(db) == 0)
            return Text(403, "refused: a writer keeps at most " + std::to_string(compiled.maxCustomCards) +
                                 " custom cards");
        if (compiled.answer == CompiledStatement::Answer::Reported && sqlite3_changes64(db) == 0)
            return gateway::NotReported(compiled);
        if (compiled.answer == CompiledStatement::Answer::ShareCode)
            return Text(200, compiled.params[0].text);
        std::string body;
        gateway::AppendInt(body, compiled.answer == CompiledStatement::Answer::InsertedId
                                     ? sqlite3_last_insert_rowid(db)
                                     : sqlite3_changes64(db));
        return Text(200, std::move(body));
    }
};

}  // namespace

base::Result<std::unique_ptr<Gateway>> OpenSqliteGateway(const std::filesystem::path& dbPath,
                                                         GatewayOptions options) {
    storage::Connection::Settings settings;
    settings.busyTimeoutMs = options.busyTimeoutMs;
    settings.maxPages = options.sqliteMaxPages;
    auto connection = storage::OpenDatabase(dbPath, settings);
    if (!connection) return base::Error{connection.ErrorText()};
    auto check = storage::IntegrityCheck(*connection.Value(), storage::Check::Quick);
    if (!check) return base::Error{check.ErrorText()};
    if (check.Value() != "ok") return base::Error{"the database fails its integrity check: " + check.Value()};
    InstallGatewayAuthorizer(connection.Value()->Get(), Transactions::Allowed);
    const std::optional<FileIdentity> identity = IdentityOf(dbPath);
    if (!identity) return base::Error{"cannot stat the database " + dbPath.string()};
    if (sqlite3_db_readonly(connection.Value()->Get(), "main") != 0)
        return base::Error{"the database " + dbPath.string() + " can only be read"};
    auto writer = std::make_unique<Session>();
    writer->connection = std::move(connection.Value());
    writer->writer = true;

    // Readers open the file read-only: a read can never write, whatever it is.
    // Reads are short (an index lookup, or a cached catalogue answer), so a
    // few threads keep up with many network threads.
    const unsigned readerCount =
        options.readers ? options.readers : std::max(2u, std::thread::hardware_concurrency() / 4);
    std::vector<std::unique_ptr<Session>> readers;
    storage::Connection::Settings readSettings = settings;
    readSettings.readOnly = true;
    for (unsigned i = 0; i < readerCount; ++i) {
        auto reader = storage::Connection::Open(dbPath, readSettings);
        if (!reader) return base::Error{reader.ErrorText()};
        InstallGatewayAuthorizer(reader.Value()->Get());
        readers.push_back(std::make_unique<Session>());
        readers.back()->connection = std::move(reader.Value());
    }
    auto generations =
        GenerationReader::Open(dbPath, std::clamp(std::thread::hardware_concurrency(), 2u, 64u));
    if (!generations) return base::Error{generations.ErrorText()};
    auto counter = CustomRowCounter::Open(dbPath, settings);
    if (!counter) return base::Error{counter.ErrorText()};
    std::unique_ptr<Gateway> gateway = std::make_unique<SqliteGateway>(
        std::move(options), dbPath, *identity, std::move(writer), std::move(counter.Value()),
        std::move(readers), std::move(generations.Value()));
    return gateway;
}

}  // namespace server
