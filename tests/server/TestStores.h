// The store a server test runs against: an SQLite file in the test's folder,
// or a fresh database on the test program's private PostgreSQL server
// (tests/common/PostgresServer.h). Store-dependent tests are value-
// parametrised over StoreKind and reach the database through TestStore, whose
// Query and Snapshot answer in the same text on both stores.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "server/catalog/Catalog.h"
#include "server/storage/Location.h"
#include "tests/common/PostgresServer.h"

namespace teststore {

enum class StoreKind { Sqlite, Postgres };

inline std::string KindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

inline const auto kBothStores = ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres);

// A catalogue file's text: English cards 1..count of pack 0, round 1, each
// question `prefix` and its id.
inline std::string EnglishCatalogue(const std::string& prefix, int count) {
    std::string text = std::string(server::catalog::kHeader) + "\n";
    for (int id = 1; id <= count; ++id)
        text += std::to_string(id) + "\t0\t1\tB\tB\t0\t2\t" + prefix + " " + std::to_string(id) + "\n";
    return text;
}

// What PostgreSQL's notifications bring comes a moment after the commit:
// waits for `done`, at most 10 s; whether it came.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The setup and check SQL of the tests is written as for SQLite; PostgreSQL
// needs the tables' mixed-case names and the column "user" quoted. Text in
// single quotes is left alone.
inline std::string ForPostgres(const std::string& sql) {
    static const std::regex names(
        R"(\b(QuorbelFromUser|Quorbel|Soft_manager|Catalog_state|Card_report|Share_code|user)\b)");
    std::string out;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= sql.size(); ++i) {
        if (i < sql.size() && sql[i] != '\'') continue;
        const std::string part = sql.substr(start, i - start);
        out += quoted ? part : std::regex_replace(part, names, "\"$1\"");
        if (i < sql.size()) out += '\'';
        quoted = !quoted;
        start = i + 1;
    }
    return out;
}

// Runs SQL of the test's own on an SQLite file: each row one line, its columns
// between "|", NULL as "NULL"; an error as "error: ..." (setup and checks).
inline std::string QuerySqlite(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle(raw, &sqlite3_close);
    sqlite3_busy_timeout(raw, 10000);
    std::string out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return std::string("error: ") + sqlite3_errmsg(raw);
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            if (c > 0) out += '|';
            const unsigned char* text = sqlite3_column_text(s, c);
            out += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        out += '\n';
    }
    if (rc != SQLITE_DONE) out += std::string("error: ") + sqlite3_errmsg(raw);
    sqlite3_finalize(s);
    return out;
}

class TestStore {
public:
    // Null with a reason when the store cannot be had. PostgreSQL missing is
    // a reason to skip (`skip` set); PostgreSQL installed but not starting is
    // a failure.
    static std::unique_ptr<TestStore> Make(StoreKind kind, const std::filesystem::path& folder,
                                           std::string& why, bool& skip) {
        auto store = std::unique_ptr<TestStore>(new TestStore);
        store->kind = kind;
        skip = false;
        if (kind == StoreKind::Sqlite) {
            store->location.file = folder / "content.db";
            return store;
        }
        PostgresServer* server = PostgresServer::Shared(&why);
        if (!server) {
            std::error_code error;
            skip = !std::filesystem::exists("/usr/lib/postgresql", error) && !std::getenv("FENDRY_PG_BIN");
            if (skip) why = "PostgreSQL is not installed (" + why + ")";
            return nullptr;
        }
        static std::atomic<int> next{0};
        auto url = server->CreateDatabase("store" + std::to_string(++next));
        if (!url) {
            why = url.ErrorText();
            return nullptr;
        }
        store->location.kind = server::storage::DbLocation::Kind::Postgres;
        store->location.url = url.Value();
        return store;
    }

    bool Postgres() const { return kind == StoreKind::Postgres; }
    // What `--db` takes.
    std::string Argument() const { return Postgres() ? location.url : location.file.string(); }

    // Rows as "a|b\n" per row, NULL as "NULL", booleans as 1 and 0; an error
    // as "error: ...".
    std::string Query(const std::string& sql) const {
        return Postgres() ? PgQuery(ForPostgres(sql)) : SqliteQuery(sql);
    }

    // Every row of every table, in id order: to compare before and after.
    std::string Snapshot() const {
        std::string out;
        for (const char* sql :
             {"SELECT * FROM Quorbel ORDER BY id", "SELECT * FROM QuorbelFromUser ORDER BY id",
              "SELECT * FROM Soft_manager ORDER BY id", "SELECT * FROM Catalog_state"})
            out += Query(sql) + "--\n";
        return out;
    }

    StoreKind kind = StoreKind::Sqlite;
    server::storage::DbLocation location;

private:
    TestStore() = default;

    std::string SqliteQuery(const std::string& sql) const { return QuerySqlite(location.file, sql); }

    std::string PgQuery(const std::string& sql) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(location.url.c_str()), &PQfinish);
        if (PQstatus(conn.get()) != CONNECTION_OK) return std::string("error: ") + PQerrorMessage(conn.get());
        PQsetNoticeProcessor(
            conn.get(), [](void*, const char*) {}, nullptr);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            return std::string("error: ") + PQresultErrorMessage(r.get());
        std::string out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            for (int c = 0; c < PQnfields(r.get()); ++c) {
                if (c > 0) out += '|';
                if (PQgetisnull(r.get(), i, c)) {
                    out += "NULL";
                    continue;
                }
                const std::string value = PQgetvalue(r.get(), i, c);
                out += PQftype(r.get(), c) == 16 ? (value == "t" ? "1" : "0") : value;  // bool
            }
            out += '\n';
        }
        return out;
    }
};

// Makes the store of the running test or ends the test (skipped or failed).
#define TESTSTORE_MAKE(target, kind, folder)                                                        \
    do {                                                                                            \
        std::string why_;                                                                           \
        bool skip_ = false;                                                                         \
        target = ::teststore::TestStore::Make((kind), (folder), why_, skip_);                       \
        if (!target) {                                                                              \
            if (skip_) GTEST_SKIP() << why_;                                                        \
            FAIL() << "no " << ((kind) == ::teststore::StoreKind::Sqlite ? "SQLite" : "PostgreSQL") \
                   << " store: " << why_;                                                           \
        }                                                                                           \
    } while (false)

}  // namespace teststore
