// SQLite handles and connection settings; see Sqlite.h.
#include "server/storage/Sqlite.h"

#include <mutex>

namespace server::storage {

namespace {

base::Error Failure(sqlite3* db, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : "out of memory";
    return base::Error{std::move(message)};
}

// SQLite's memory statistics take one process-wide mutex on every allocation;
// the content query allocates for its sort on every request, so with many
// threads that mutex was where the server spent its time. Nothing reads the
// statistics. Takes effect only before SQLite initialises; later it is a no-op.
void TurnOffMemoryStatistics() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

base::Result<std::unique_ptr<Connection>> Connection::Open(const std::filesystem::path& path,
                                                           Settings settings) {
    TurnOffMemoryStatistics();
    sqlite3* raw = nullptr;
    // One connection is used by one thread at a time (the gateway pools them),
    // so SQLite's per-connection mutex is not needed.
    const int flags =
        (settings.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    std::unique_ptr<Connection> connection(new Connection(raw));
    if (rc != SQLITE_OK) return Failure(raw, "cannot open " + path.string());
    sqlite3* db = raw;
    sqlite3_extended_result_codes(db, 1);

    // Defensive mode: no writable schema, no shadow-table tampering, no
    // journal-corrupting pragmas. Untrusted schema: no functions with side
    // effects from views or triggers. Double-quoted strings are names only.
    const int on[] = {SQLITE_DBCONFIG_DEFENSIVE};
    const int off[] = {SQLITE_DBCONFIG_TRUSTED_SCHEMA,  SQLITE_DBCONFIG_DQS_DML,
                       SQLITE_DBCONFIG_DQS_DDL,         SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION,
                       SQLITE_DBCONFIG_WRITABLE_SCHEMA, SQLITE_DBCONFIG_ENABLE_TRIGGER,
                       SQLITE_DBCONFIG_ENABLE_VIEW};
    for (int option : on)
        if (sqlite3_db_config(db, option, 1, nullptr) != SQLITE_OK)
            return Failure(db, "cannot configure SQLite");
    for (int option : off)
        if (sqlite3_db_config(db, option, 0, nullptr) != SQLITE_OK)
            return Failure(db, "cannot configure SQLite");
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 16);
    // Well above what the parser lets through (64 comparisons chained, 16
    // parentheses deep), so a statement it accepts never meets this limit.
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 256);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 1);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 256);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 0);

    if (sqlite3_busy_timeout(db, settings.busyTimeoutMs) != SQLITE_OK)
        return Failure(db, "cannot set busy time-out");
    // The content query's ORDER BY RANDOM() sorts in a temporary b-tree; in
    // memory it costs a third of what a temporary file does.
    if (auto r = connection->Exec("PRAGMA temp_store=MEMORY"); !r) return base::Error{r.ErrorText()};
    if (settings.maxPages > 0) {
        const std::string pragma = "PRAGMA max_page_count=" + std::to_string(settings.maxPages);
        if (auto r = connection->Exec(pragma.c_str()); !r) return base::Error{r.ErrorText()};
    }
    if (!settings.readOnly) {
        // WAL: readers never wait for the writer. synchronous=FULL: a commit
        // returns only once the WAL is on the disk (fdatasync), so nothing
        // acknowledged is lost to a killed process or a power cut. The server
        // commits writes in groups, so the sync is shared by many requests.
        if (auto r = connection->Exec("PRAGMA journal_mode=WAL"); !r) return base::Error{r.ErrorText()};
        if (auto r = connection->Exec("PRAGMA synchronous=FULL"); !r) return base::Error{r.ErrorText()};
        // A pragma can be refused without an error (an authorizer that ignores
        // it, a build that pins the level): make sure the level holds.
        auto level = connection->QueryInt("PRAGMA synchronous");
        if (!level) return base::Error{level.ErrorText()};
        if (level.Value() != 2)
            return base::Error{"SQLite did not take synchronous=FULL on " + path.string() + " (level " +
                               std::to_string(level.Value()) + ")"};
    }
    return connection;
}

base::Result<std::int64_t> Connection::QueryInt(const char* sql) {
    auto statement = Prepare(sql);
    if (!statement) return base::Error{statement.ErrorText()};
    if (statement.Value()->Step() != SQLITE_ROW) return Failure(db, sql);
    return statement.Value()->Int(0);
}

base::Result<void> Connection::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = std::string(sql).substr(0, 60) + ": " + (message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return base::Error{std::move(text)};
    }
    return {};
}

base::Result<std::unique_ptr<Statement>> Connection::Prepare(std::string_view sql, bool persistent) {
    sqlite3_stmt* raw = nullptr;
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &raw, nullptr);
    auto statement = std::make_unique<Statement>(raw);
    if (rc != SQLITE_OK || !raw) return Failure(db, "cannot prepare");
    return statement;
}

base::Result<void> Run(Connection& connection, std::string_view sql) {
    auto statement = connection.Prepare(sql);
    if (!statement) return base::Error{statement.ErrorText()};
    const int rc = statement.Value()->Step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return Failure(connection.Get(), "cannot run");
    return {};
}

}  // namespace server::storage
