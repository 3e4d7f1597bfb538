// The database underneath the gateway: the settings every connection runs
// with, and a database that fails its checks is not served.
#include <gtest/gtest.h>

#include "server/storage/Schema.h"
#include "tests/server/GatewayTestSupport.h"

namespace {

using gatewaytest::Query;
using gatewaytest::WriteFile;

std::string Pragma(server::storage::Connection& c, const char* sql) {
    auto s = c.Prepare(sql);
    EXPECT_TRUE(s.Ok()) << s.ErrorText();
    if (!s.Ok() || s.Value()->Step() != SQLITE_ROW) return "?";
    return std::string(s.Value()->Text(0));
}

int DbConfig(server::storage::Connection& c, int option) {
    int value = -1;
    // With -1 as the new value SQLite leaves the option alone and only writes its current state.
    // Starting from -1 keeps a call that writes nothing from passing for 0 or 1.
    sqlite3_db_config(c.Get(), option, -1, &value);
    return value;
}

TEST(Storage, EveryConnectionRunsWithTheServersSettings) {
    TempFolder dir;
    auto opened =
        server::storage::OpenDatabase(dir.Path() / "content.db", {.busyTimeoutMs = 2500, .readOnly = false});
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    auto& c = *opened.Value();
    EXPECT_EQ(Pragma(c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Pragma(c, "PRAGMA synchronous"), "2") << "FULL: an acknowledged write is on the disk";
    EXPECT_EQ(Pragma(c, "PRAGMA busy_timeout"), "2500");
    EXPECT_EQ(DbConfig(c, SQLITE_DBCONFIG_DEFENSIVE), 1);
    EXPECT_EQ(DbConfig(c, SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
    EXPECT_EQ(DbConfig(c, SQLITE_DBCONFIG_DQS_DML), 0);
    EXPECT_EQ(DbConfig(c, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);
    // A negative new limit only reads the old one. Zero means that ATTACH can add no database to
    // the connection.
    EXPECT_EQ(sqlite3_limit(c.Get(), SQLITE_LIMIT_ATTACHED, -1), 0);
    EXPECT_FALSE(c.Exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'x'").Ok())
        << "defensive mode lets the schema be rewritten";
    // Names sort by byte value, so 'F' comes before '_' and QuorbelFromUser before
    // Quorbel_content. A new table or index must be added here at its sorted place, along with any
    // sqlite_autoindex entry its constraints create.
    EXPECT_EQ(Pragma(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY name)"),
              "Card_report,Card_report_card,Card_report_writer,Catalog_state,Quorbel,QuorbelFromUser,"
              "QuorbelFromUser_user,Quorbel_content,Share_code,Soft_manager,sqlite_autoindex_Card_report_1,"
              "sqlite_autoindex_Share_code_1,sqlite_autoindex_Share_code_2,sqlite_autoindex_Soft_manager_1,"
              "sqlite_sequence");
    // The content query is served by the (language, round, mode) index.
    auto plan = c.Prepare(
        "EXPLAIN QUERY PLAN SELECT id FROM Quorbel WHERE language = 'English' AND round = 2 AND "
        "(mode = 0 OR mode = 3) ORDER BY random()");
    ASSERT_TRUE(plan.Ok()) << plan.ErrorText();
    std::string details;
    while (plan.Value()->Step() == SQLITE_ROW) details += std::string(plan.Value()->Text(3)) + "\n";
    // Covering means the index alone answers the query. Selecting a column the index lacks would
    // lose this.
    EXPECT_NE(details.find("USING COVERING INDEX Quorbel_content"), std::string::npos) << details;
}

TEST(Storage, SchemaCreationKeepsData) {
    TempFolder dir;
    const auto db = dir.Path() / "content.db";
    {
        auto first = server::storage::OpenDatabase(db);
        ASSERT_TRUE(first.Ok()) << first.ErrorText();
        ASSERT_TRUE(
            first.Value()
                ->Exec("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('u', 'English', 'c')")
                .Ok());
    }
    auto again = server::OpenGateway(db);
    ASSERT_TRUE(again.Ok()) << again.ErrorText();
    // The insert named neither id nor ison, so both 1s come from the schema. Opening the file a
    // second time must leave the row as it was.
    EXPECT_EQ(Query(db, "SELECT id, user, ison FROM QuorbelFromUser"), "1|u|1\n");
}

TEST(Storage, ADatabaseThatFailsItsChecksIsNotServed) {
    TempFolder dir;
    const auto notADatabase = dir.Path() / "text.db";
    WriteFile(notADatabase, std::string(8192, 'x'));
    auto refused = server::OpenGateway(notADatabase);
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.ErrorText().find("not a database"), std::string::npos) << refused.ErrorText();

    // A real database with a damaged table page.
    const auto damaged = dir.Path() / "damaged.db";
    {
        auto made = server::storage::OpenDatabase(damaged);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        // Leaving WAL mode brings all content into the main file, which is the one read and
        // damaged below.
        ASSERT_TRUE(made.Value()->Exec("PRAGMA journal_mode = DELETE").Ok());
        ASSERT_TRUE(made.Value()->Exec("BEGIN").Ok());
        // 2000 rows of over 200 bytes make more than 400,000 bytes, well beyond the 40 pages
        // (163,840 bytes) asserted below.
        for (int i = 0; i < 2000; ++i) {
            const std::string insert = "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('u" +
                                       std::to_string(i) + "', 'English', '" + std::string(200, 'x') + "')";
            ASSERT_TRUE(made.Value()->Exec(insert.c_str()).Ok());
        }
        ASSERT_TRUE(made.Value()->Exec("COMMIT").Ok());
    }
    std::string bytes;
    {
        std::ifstream in(damaged, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 40u * 4096u);
    // With 4096-byte pages, offset 81,920 is the start of the 21st page, where its b-tree header
    // lies. The file header stays intact, so the file still looks like a database and only a check
    // that reads its pages can notice.
    for (std::size_t i = 20 * 4096; i < 20 * 4096 + 64; ++i) bytes[i] = '\x7F';
    WriteFile(damaged, bytes);
    auto broken = server::OpenGateway(damaged);
    EXPECT_FALSE(broken.Ok()) << "a damaged database was opened for serving";
}

}  // namespace
