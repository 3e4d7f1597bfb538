// The statement gateway over SQLite; see StatementGateway.h.
//
// The soft endpoint's "rownbr" is the number of Soft_manager rows the client
// asks about (1 when absent, at most 100). The answer is the soft value of each
// matching row, "1" or "0", followed by the number of rows written, in decimal:
// switched on for the app's one row gives "1" + "1" = "11"; off gives "01";
// no such row gives "0". The app looks only for "11".
#include "server/gateway/StatementGateway.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/gateway/Authorizer.h"
#include "server/gateway/JsonText.h"
#include "server/gateway/Policy.h"
#include "server/gateway/Redact.h"
#include "server/sql/Parser.h"
#include "server/storage/Schema.h"

namespace server {

namespace {

// The refusal text in Handle spells this bound out as "1 to 100", so the two have to change
// together.
constexpr std::int64_t kMaxSoftRows = 100;
constexpr std::size_t kMaxCachedStatements = 256;
constexpr const char* kJson = "application/json; charset=utf-8";

// One pooled connection and the statements prepared on it, keyed by their SQL.
struct Session {
    // Declared before the statements because members are destroyed in reverse order: the prepared
    // statements go first, while the connection they belong to is still open.
    std::unique_ptr<storage::Connection> connection;
    std::unordered_map<std::string, std::unique_ptr<storage::Statement>> statements;
};

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so the buffer cannot run
// out and the error code can be ignored.
void AppendInt(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

Reply Text(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Handle turns a posted statement into compiled SQL plus parameters, and Run executes that on a
// session taken from the idle pool. A session belongs to one call between Acquire and Release, so
// its connection and statement cache need no lock; poolMutex guards only the idle list.
class StatementGateway final : public Gateway {
public:
    // The first session is the connection OpenGateway has already checked, so the first call finds
    // one idle.
    StatementGateway(std::filesystem::path path, GatewayOptions options, std::unique_ptr<Session> first)
        : path(std::move(path)), options(std::move(options)) {
        idle.push_back(std::move(first));
    }

    // Everything that can refuse a statement by policy happens here, before Run takes a
    // connection, so a refused statement costs no database work.
    Reply Handle(Endpoint endpoint, std::string_view query, std::optional<std::string_view> rownbr) override {
        CompileLimits limits;
        limits.maxRows = options.maxRows;
        if (endpoint == Endpoint::Soft && rownbr) {
            std::int64_t rows = 0;
            auto [end, ec] = std::from_chars(rownbr->data(), rownbr->data() + rownbr->size(), rows);
            // from_chars stops at the first character that is not a digit, so "5x" parses as 5 but
            // leaves end short of the input and is refused. Empty text and values too large for 64
            // bits come back as an error code.
            if (ec != std::errc() || end != rownbr->data() + rownbr->size() || rows < 1 ||
                rows > kMaxSoftRows)
                return Refuse(endpoint, query, "rownbr is a whole number from 1 to 100");
            limits.softRows = rows;
        }
        auto parsed = sql::Parse(query);
        if (!parsed) return Refuse(endpoint, query, parsed.ErrorText());
        auto compiled = Compile(endpoint, parsed.Value(), limits);
        if (!compiled) return Refuse(endpoint, query, compiled.ErrorText());
        return Run(compiled.Value());
    }

private:
    std::filesystem::path path;
    GatewayOptions options;
    Redactor redactor;
    std::mutex poolMutex;
    std::vector<std::unique_ptr<Session>> idle;

    void Log(const std::string& line) {
        if (options.log) {
            options.log(line);
            return;
        }
        // The line break is added only for standard error; a log callback gets the line without
        // one. Writing both in one call keeps them together.
        std::string withBreak = line + "\n";
        std::fwrite(withBreak.data(), 1, withBreak.size(), stderr);
    }

    // The client is told the reason only; the log also gets the statement, after the redactor has
    // been over it.
    Reply Refuse(Endpoint endpoint, std::string_view query, const std::string& reason) {
        Log("gateway: refused on the " + std::string(EndpointName(endpoint)) + " endpoint: " + reason +
            " | " + redactor.Statement(query));
        return Text(400, "refused: " + reason);
    }

    // Connections are opened on demand, one per concurrent caller, and kept.
    engine::Result<std::unique_ptr<Session>> Acquire() {
        {
            // The lock covers only the look at the idle list, so a slow open below does not hold
            // up other callers. Taking from the back reuses the session released last, whose
            // statement cache is the most recent. With one idle session and three calls at once,
            // two open new connections and the pool then keeps three.
            std::lock_guard lock(poolMutex);
            if (!idle.empty()) {
                auto session = std::move(idle.back());
                idle.pop_back();
                return session;
            }
        }
        storage::Connection::Settings settings;
        settings.busyTimeoutMs = options.busyTimeoutMs;
        auto connection = storage::Connection::Open(path, settings);
        if (!connection) return engine::Error{connection.ErrorText()};
        // SQLite consults the authorizer while it prepares a statement, so it has to be in place
        // before the session's first Prepare. OpenGateway does the same for the first connection.
        InstallGatewayAuthorizer(connection.Value()->Get());
        auto session = std::make_unique<Session>();
        session->connection = std::move(connection.Value());
        return session;
    }

    void Release(std::unique_ptr<Session> session) {
        std::lock_guard lock(poolMutex);
        idle.push_back(std::move(session));
    }

    // The session goes back to the pool after a failed statement as well, since Execute has reset
    // the statement by then or has cached none. The client sees a general message; the detail goes
    // to the log.
    Reply Run(const CompiledStatement& compiled) {
        auto acquired = Acquire();
        if (!acquired) {
            Log("gateway: cannot open the database: " + acquired.ErrorText());
            return Text(500, "database error");
        }
        std::unique_ptr<Session> session = std::move(acquired.Value());
        Reply reply = Execute(*session, compiled);
        Release(std::move(session));
        return reply;
    }

    Reply DatabaseFailure(Session& session, const CompiledStatement& compiled, int rc) {
        // The compiled SQL holds no literal, so it is safe to log whole.
        Log("gateway: " + session.connection->ErrorText() + " | " + compiled.sql);
        // The low byte of an extended SQLite code is its primary code: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xFF is 5, SQLITE_BUSY. Without the mask such a code would be answered
        // with 500 instead of 503.
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            return Text(503, "the database is busy");
        if ((rc & 0xFF) == SQLITE_AUTH) return Text(400, "refused by the database's access rules");
        return Text(500, "database error");
    }

    // Values are bound rather than written into the SQL, so statements that differ only in their
    // values share one cache entry.
    Reply Execute(Session& session, const CompiledStatement& compiled) {
        auto found = session.statements.find(compiled.sql);
        if (found == session.statements.end()) {
            // A full cache is emptied as a whole, which bounds its memory without tracking use:
            // the 257th distinct SQL text drops the 256 before it. It happens before the new
            // statement is added, so no statement in use is lost.
            if (session.statements.size() >= kMaxCachedStatements) session.statements.clear();
            auto prepared = session.connection->Prepare(compiled.sql, true);
            if (!prepared)
                return DatabaseFailure(session, compiled, sqlite3_errcode(session.connection->Get()));
            found = session.statements.emplace(compiled.sql, std::move(prepared.Value())).first;
        }
        storage::Statement& statement = *found->second;
        for (std::size_t i = 0; i < compiled.params.size(); ++i) {
            const sql::Literal& p = compiled.params[i];
            // SQLite numbers parameters from 1, so params[0] goes to index 1.
            const int index = static_cast<int>(i + 1);
            if (p.kind == sql::Literal::Kind::Integer)
                statement.Bind(index, p.integer);
            else
                statement.Bind(index, std::string_view(p.text));
        }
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
                reply = Write(session, statement, compiled);
                break;
        }
        // Reached after success and failure alike. A statement left mid-run would keep its read
        // transaction open, and SQLite refuses new bindings on it until it is reset.
        statement.Reset();
        return reply;
    }

    // The answer is one JSON array with an object per row, and "[]" when nothing matches. The
    // result columns must stand in the order the compiled SQL selects them, because position c
    // picks both the name and the value.
    Reply Rows(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        std::string body = "[";
        body.reserve(4096);
        int rc = 0;
        bool first = true;
        while ((rc = statement.Step()) == SQLITE_ROW) {
            body += first ? "{" : ",{";
            first = false;
            for (std::size_t c = 0; c < compiled.resultColumns.size(); ++c) {
                const ColumnDef& column = *compiled.resultColumns[c];
                const int index = static_cast<int>(c);
                if (c > 0) body += ',';
                body += '"';
                body += column.name;
                body += "\":";
                if (statement.IsNull(index)) {
                    body += "null";
                } else if (column.type == ColumnType::Integer) {
                    AppendInt(body, statement.Int(index));
                } else if (column.type == ColumnType::Boolean) {
                    body += statement.Int(index) != 0 ? "true" : "false";
                } else {
                    AppendJsonString(body, statement.Text(index));
                }
            }
            body += '}';
        }
        // The loop also ends on an error, and the rows gathered so far are then thrown away, so a
        // client does not take a partial list for a whole one.
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        body += ']';
        Reply reply = Text(200, std::move(body));
        reply.contentType = kJson;
        return reply;
    }

    // Two rows holding 1 and 0 give "10" and then the count 2, so the body is "102".
    Reply Soft(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        std::string body;
        std::int64_t rows = 0;
        int rc = 0;
        while ((rc = statement.Step()) == SQLITE_ROW) {
            body += statement.Int(0) != 0 ? '1' : '0';
            ++rows;
        }
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        AppendInt(body, rows);
        return Text(200, std::move(body));
    }

    Reply Write(Session& session, storage::Statement& statement, const CompiledStatement& compiled) {
        const int rc = statement.Step();
        if (rc != SQLITE_DONE) return DatabaseFailure(session, compiled, rc);
        sqlite3* db = session.connection->Get();
        std::string body;
        // Both values are kept by SQLite per connection, so they must be read before the session
        // is released; otherwise another call's write could replace them.
        AppendInt(body, compiled.answer == CompiledStatement::Answer::InsertedId
                            ? sqlite3_last_insert_rowid(db)
                            : sqlite3_changes64(db));
        return Text(200, std::move(body));
    }
};

}  // namespace

// The schema work and the integrity check run before the authorizer is installed, so its rules do
// not apply to them. Any failure returns an error and no gateway.
engine::Result<std::unique_ptr<Gateway>> OpenGateway(const std::filesystem::path& dbPath,
                                                     GatewayOptions options) {
    storage::Connection::Settings settings;
    settings.busyTimeoutMs = options.busyTimeoutMs;
    auto connection = storage::OpenDatabase(dbPath, settings);
    if (!connection) return engine::Error{connection.ErrorText()};
    auto check = storage::IntegrityCheck(*connection.Value(), storage::Check::Quick);
    if (!check) return engine::Error{check.ErrorText()};
    // SQLite's check reports a sound database as the single text "ok"; anything else describes the
    // damage and is passed on in the error.
    if (check.Value() != "ok")
        return engine::Error{"the database fails its integrity check: " + check.Value()};
    InstallGatewayAuthorizer(connection.Value()->Get());
    auto first = std::make_unique<Session>();
    first->connection = std::move(connection.Value());
    std::unique_ptr<Gateway> gateway =
        std::make_unique<StatementGateway>(dbPath, std::move(options), std::move(first));
    return gateway;
}

}  // namespace server
