// Owning handles for SQLite connections and prepared statements, and the
// settings every connection of the content server runs with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "base/Result.h"

namespace server::storage {

class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) : statement(statement) {}
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const { return statement; }
    // Ready for the next run: the last run's state and bindings are dropped.
    void Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement, index, value); }
    void Bind(int index, std::string_view value) {
        sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int Step() { return sqlite3_step(statement); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    std::string_view Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text
                   ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                   : std::string_view();
    }
    bool IsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* statement;
};

class Connection {
public:
    struct Settings {
        int busyTimeoutMs = 10000;
        bool readOnly = false;
        // Pages the file may grow to (SQLite's max_page_count); 0: as many
        // as the disk takes. A write past it fails as on a full disk.
        std::int64_t maxPages = 0;
    };

    // Opens or creates the database file and applies the content server's
    // settings: WAL, synchronous FULL (checked), busy time-out, defensive mode.
    static base::Result<std::unique_ptr<Connection>> Open(const std::filesystem::path& path,
                                                          Settings settings);

    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Get() const { return db; }
    base::Result<void> Exec(const char* sql);
    // The first column of the first row of one statement of our own (a pragma).
    base::Result<std::int64_t> QueryInt(const char* sql);
    base::Result<std::unique_ptr<Statement>> Prepare(std::string_view sql, bool persistent = false);
    std::string ErrorText() const { return sqlite3_errmsg(db); }

private:
    explicit Connection(sqlite3* db) : db(db) {}
    sqlite3* db;
};

// Prepares and runs one statement of our own once (schema, transactions).
base::Result<void> Run(Connection& connection, std::string_view sql);

}  // namespace server::storage
