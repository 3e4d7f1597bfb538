// Shared pieces of the gateway tests: a temporary folder per test, a gateway
// on a fresh database that records its log lines, and a plain view of the
// database to compare before and after a statement.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "server/gateway/OpenGateway.h"
#include "tests/server/TestStores.h"

namespace gatewaytest {

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every row of every table, and the schema, as text.
inline std::string Snapshot(const std::filesystem::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle(raw, &sqlite3_close);
    std::string out;
    auto dump = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) != SQLITE_OK) {
            out += std::string("error: ") + sqlite3_errmsg(raw) + "\n";
            return;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* text = sqlite3_column_text(s, c);
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(s);
    };
    dump("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    dump("SELECT * FROM Quorbel ORDER BY id");
    dump("SELECT * FROM QuorbelFromUser ORDER BY id");
    dump("SELECT * FROM Soft_manager ORDER BY id");
    return out;
}

// Runs our own SQL on the database, outside the gateway (test setup and checks).
inline std::string Query(const std::filesystem::path& db, const std::string& sql) {
    return teststore::QuerySqlite(db, sql);
}

// A gateway on a new database of the store under test, with a few cards, a
// soft switch and the log lines it wrote. GatewayFixture runs on both stores
// (value-parametrised); SqliteGatewayFixture on SQLite alone, for what only
// SQLite has (its authorizer, its file).
class StoreGatewayFixture : public ::testing::Test {
protected:
    virtual teststore::StoreKind Kind() const = 0;

    void SetUp() override {
        TESTSTORE_MAKE(store, Kind(), dir.Path());
        db = store->location.file;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        };
        auto opened = server::OpenGateway(store->location, options);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        gateway = std::move(opened.Value());
        const std::string seed = Query(
            "INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) VALUES "
            "(1, 'English', 'has ever fallen asleep in a cinema', 'B', 'B', 1, 2, 0, 1),"
            "(2, 'English', 'has ever missed a bus', 'M', 'T', 2, 3, 1, 0),"
            "(3, 'French', 's''est deja endormi au cinema', 'B', 'A', 1, 2, 0, 0)");
        ASSERT_EQ(seed, "");
        ASSERT_EQ(Query("INSERT INTO Soft_manager (app, version, platform, soft) VALUES "
                        "('Fendry2020', '1.3', 1, 1), ('Fendry2020', '1.2', 1, 0)"),
                  "");
    }

    server::Reply Content(std::string_view q) {
        return gateway->Handle(server::Endpoint::Content, q, std::nullopt);
    }
    server::Reply Post(std::string_view q) {
        return gateway->Handle(server::Endpoint::StatementPost, q, std::nullopt);
    }
    server::Reply Insert(std::string_view q) {
        return gateway->Handle(server::Endpoint::CardInsert, q, std::nullopt);
    }
    server::Reply Soft(std::string_view q, std::optional<std::string_view> rownbr = "1") {
        return gateway->Handle(server::Endpoint::Soft, q, rownbr);
    }

    // Our own SQL on the database, outside the gateway (setup and checks).
    std::string Query(const std::string& sql) const { return store->Query(sql); }
    std::string Snapshot() const { return store->Snapshot(); }

    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    server::GatewayOptions options;  // a derived fixture may set limits before SetUp
    // Before the gateway, so they outlive it: its threads (PostgreSQL's
    // listener among them) may log until it is destroyed.
    std::mutex logMutex;
    std::vector<std::string> logLines;
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::filesystem::path db;  // SQLite: the file
    std::unique_ptr<server::Gateway> gateway;
};

class GatewayFixture : public StoreGatewayFixture,
                       public ::testing::WithParamInterface<teststore::StoreKind> {
protected:
    teststore::StoreKind Kind() const override { return GetParam(); }
};

class SqliteGatewayFixture : public StoreGatewayFixture {
protected:
    teststore::StoreKind Kind() const override { return teststore::StoreKind::Sqlite; }
};

}  // namespace gatewaytest
