// What the two stores share beyond the gateway: the --db forms and the
// password they never show, the schema's version (made, migrated, a newer one
// refused, a file made before versions were kept accepted), and PostgreSQL
// going away under a running gateway: 503 at once, service back by itself,
// no acknowledged like lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/PostgresServer.h"
#include "common/ServerProcess.h"
#include "common/TestCertificate.h"
#include "server/cli/Commands.h"
#include "server/gateway/OpenGateway.h"
#include "server/storage/Location.h"
#include "server/storage/Schema.h"
#include "tests/server/TestStores.h"

namespace {

using server::storage::DbLocation;
using teststore::StoreKind;

TEST(DbLocation, EachFormNamesItsStoreAndNoPasswordIsShown) {
    struct Case {
        const char* given;
        DbLocation::Kind kind;
        const char* target;    // the file, or what libpq is given
        const char* redacted;  // what logs and messages show
    };
    const Case cases[] = {
        {"content.db", DbLocation::Kind::Sqlite, "content.db", "content.db"},
        {"sqlite:/var/lib/cs/content.db", DbLocation::Kind::Sqlite, "/var/lib/cs/content.db",
         "/var/lib/cs/content.db"},
        {"postgresql://app:s3cret@db.example:5432/content", DbLocation::Kind::Postgres,
         "postgresql://app:s3cret@db.example:5432/content", "postgresql://app:***@db.example:5432/content"},
        {"postgres://app:p@ss@db/content", DbLocation::Kind::Postgres, "postgres://app:p@ss@db/content",
         "postgres://app:***@db/content"},
        {"postgresql://app@db/content?sslmode=require&password=s3cret", DbLocation::Kind::Postgres,
         "postgresql://app@db/content?sslmode=require&password=s3cret",
         "postgresql://app@db/content?sslmode=require&password=***"},
        {"postgresql:host=db password='s3 cret' dbname=content", DbLocation::Kind::Postgres,
         "host=db password='s3 cret' dbname=content", "host=db password=*** dbname=content"},
        {"postgresql:///content?host=/run/postgresql", DbLocation::Kind::Postgres,
         "postgresql:///content?host=/run/postgresql", "postgresql:///content?host=/run/postgresql"},
    };
    for (const Case& c : cases) {
        auto parsed = server::storage::ParseDbLocation(c.given);
        ASSERT_TRUE(parsed.Ok()) << c.given << ": " << parsed.ErrorText();
        EXPECT_EQ(parsed.Value().kind, c.kind) << c.given;
        EXPECT_EQ(c.kind == DbLocation::Kind::Sqlite ? parsed.Value().file.string() : parsed.Value().url,
                  c.target)
            << c.given;
        EXPECT_EQ(parsed.Value().Redacted(), c.redacted) << c.given;
    }
    for (const char* bad : {"", "sqlite:", "postgresql:"})
        EXPECT_FALSE(server::storage::ParseDbLocation(bad).Ok()) << bad;
}

TEST(DbLocation, ServeNeverPrintsThePasswordOfADatabaseItCannotReach) {
    TempFolder dir;
    const TestCertificate certificate = MakeTestCertificate(dir.Path());
    const std::string url = "postgresql://app:topsecret42@/content?host=" + (dir.Path() / "nowhere").string();
    for (const char* command : {"serve", "migrate", "stats"}) {
        std::vector<std::string> args{(ProjectBinDir() / "contentserver").string(), command, "--db", url};
        if (std::string_view(command) == "serve")
            args.insert(args.end(), {"--listen", "127.0.0.1:0", "--cert", certificate.certFile.string(),
                                     "--key", certificate.keyFile.string()});
        std::string output;
        EXPECT_EQ(RunProgram(args, output), 1) << command << ": " << output;
        EXPECT_NE(output.find("PostgreSQL"), std::string::npos) << command << ": " << output;
        EXPECT_EQ(output.find("topsecret42"), std::string::npos) << command << ": " << output;
    }
}

const std::string kVersion = std::to_string(server::storage::kSchemaVersion);

struct CommandRun {
    int status;
    std::string out, err;
};

CommandRun Migrate(const std::string& db) {
    std::vector<std::string> args{"migrate", "--db", db};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = server::cli::MigrateCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class SchemaVersion : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { TESTSTORE_MAKE(store, GetParam(), dir.Path()); }
    // Sets the stored version as a later program would have.
    void SetVersion(int version) {
        const std::string sql = store->Postgres()
                                    ? "UPDATE schema_version SET version = " + std::to_string(version)
                                    : "PRAGMA user_version = " + std::to_string(version);
        ASSERT_EQ(store->Query(sql), "");
    }

    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
};

TEST_P(SchemaVersion, MigrateMakesTheSchemaOnceAndANewerOneIsRefused) {
    CommandRun run = Migrate(store->Argument());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("went from schema version 0 to " + kVersion), std::string::npos) << run.out;
    run = Migrate(store->Argument());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("already has schema version " + kVersion), std::string::npos) << run.out;

    ASSERT_EQ(store->Query("INSERT INTO Soft_manager (app, version, platform, soft) VALUES ('A', '1', 1, 1)"),
              "");
    const std::string newer = std::to_string(server::storage::kSchemaVersion + 1);
    SetVersion(server::storage::kSchemaVersion + 1);
    const std::string before = store->Snapshot();
    auto gateway = server::OpenGateway(store->location);
    ASSERT_FALSE(gateway.Ok()) << "a gateway opened on a schema newer than it knows";
    EXPECT_NE(gateway.ErrorText().find("schema is version " + newer + ", newer than this program knows (" +
                                       kVersion + ")"),
              std::string::npos)
        << gateway.ErrorText();
    run = Migrate(store->Argument());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("newer than this program knows"), std::string::npos) << run.err;
    EXPECT_EQ(store->Snapshot(), before);
}

// Version 1 had no hidden flags, reports, skip counts or shared codes: a
// database of it gains them, every card shown and skipped by nobody, and
// keeps its rows.
TEST_P(SchemaVersion, AVersionOneDatabaseGainsHiddenFlagsReportsAndSkipsAndKeepsItsRows) {
    ASSERT_EQ(Migrate(store->Argument()).status, 0);
    ASSERT_EQ(
        store->Query("INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode) "
                     "VALUES (7, 'English', 'kept card', 'B', 'B', 1, 2, 0)"),
        "");
    ASSERT_EQ(
        store->Query("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('u', 'English', 'kept')"),
        "");
    for (const char* table : {"Quorbel", "QuorbelFromUser"})
        ASSERT_EQ(store->Query(std::string("ALTER TABLE ") + table + " DROP COLUMN hidden"), "");
    ASSERT_EQ(store->Query("ALTER TABLE Quorbel DROP COLUMN skipped"), "");
    ASSERT_EQ(store->Query("DROP TABLE Card_report"), "");
    ASSERT_EQ(store->Query("DROP TABLE Share_code"), "");
    SetVersion(1);

    const CommandRun run = Migrate(store->Argument());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("went from schema version 1 to " + kVersion), std::string::npos) << run.out;
    EXPECT_EQ(store->Query("SELECT id, question, hidden, skipped FROM Quorbel"), "7|kept card|0|0\n");
    EXPECT_EQ(store->Query("SELECT content, hidden FROM QuorbelFromUser"), "kept|0\n");
    EXPECT_EQ(store->Query("SELECT count(*) FROM Card_report"), "0\n");
    EXPECT_EQ(store->Query("SELECT count(*) FROM Share_code"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Stores, SchemaVersion, teststore::kBothStores, teststore::KindName);

// A file made before versions were kept: the tables, user_version 0.
TEST(SchemaVersionSqlite, AFileMadeBeforeVersionsIsVersionOneAndKeepsItsData) {
    TempFolder dir;
    const auto db = dir.Path() / "content.db";
    {
        auto opened = server::OpenGateway(db);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    }
    std::string why;
    bool skip = false;
    auto store = teststore::TestStore::Make(StoreKind::Sqlite, dir.Path(), why, skip);
    ASSERT_EQ(
        store->Query("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('u', 'English', 'kept')"),
        "");
    // Back to what version 1 made, then to a file of it made before versions were kept.
    for (const char* table : {"Quorbel", "QuorbelFromUser"})
        ASSERT_EQ(store->Query(std::string("ALTER TABLE ") + table + " DROP COLUMN hidden"), "");
    ASSERT_EQ(store->Query("ALTER TABLE Quorbel DROP COLUMN skipped"), "");
    ASSERT_EQ(store->Query("DROP TABLE Card_report"), "");
    ASSERT_EQ(store->Query("DROP TABLE Share_code"), "");
    ASSERT_EQ(store->Query("PRAGMA user_version = 0"), "");

    const CommandRun run = Migrate(db.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("went from schema version 1 to " + kVersion), std::string::npos) << run.out;
    EXPECT_EQ(store->Query("PRAGMA user_version"), kVersion + "\n");
    auto gateway = server::OpenGateway(db);
    ASSERT_TRUE(gateway.Ok()) << gateway.ErrorText();
    EXPECT_EQ(gateway.Value()
                  ->Handle(server::Endpoint::Content, "SELECT content FROM QuorbelFromUser WHERE user = 'u'",
                           std::nullopt)
                  .body,
              R"([{"content":"kept"}])");
}

// A gateway on `store` whose catalogue holds card 1; null (and the test
// failed) when either cannot be had.
std::unique_ptr<server::Gateway> GatewayWithOneCard(teststore::TestStore& store,
                                                    const server::GatewayOptions& options) {
    auto opened = server::OpenGateway(store.location, options);
    if (!opened) {
        ADD_FAILURE() << opened.ErrorText();
        return nullptr;
    }
    const std::string inserted = store.Query(
        "INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) "
        "VALUES (1, 'English', 'q', 'B', 'B', 1, 2, 0, 0)");
    if (!inserted.empty()) {
        ADD_FAILURE() << "card 1 was not inserted: " << inserted;
        return nullptr;
    }
    return std::move(opened.Value());
}

// The database stopped under a running gateway and started again.
TEST(PostgresOutage, RequestsAre503WhileItIsAwayAndServiceComesBackWithNothingLost) {
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    TESTSTORE_MAKE(store, StoreKind::Postgres, dir.Path());
    PostgresServer& postgres = *PostgresServer::Shared();
    server::GatewayOptions options;
    options.waitTimeoutMs = 1000;
    options.poolConnections = 4;
    options.log = [](std::string_view) {};
    std::unique_ptr<server::Gateway> opened = GatewayWithOneCard(*store, options);
    ASSERT_TRUE(opened);
    server::Gateway& gateway = *opened;
    auto health = [&] {
        std::promise<bool> answer;
        gateway.Health([&](bool healthy) { answer.set_value(healthy); });
        return answer.get_future().get();
    };
    const char* like = "UPDATE Quorbel SET good = good+1 WHERE id = 1";
    const char* read = "SELECT id,good FROM Quorbel WHERE id = 1";
    int acknowledged = 0;
    for (int i = 0; i < 5; ++i)
        acknowledged += gateway.Handle(server::Endpoint::StatementPost, like, {}).status == 200;
    ASSERT_EQ(acknowledged, 5);
    EXPECT_TRUE(health());

    ASSERT_TRUE(postgres.Stop().Ok()) << postgres.Log();
    for (const char* statement : {like, read}) {
        const auto endpoint = statement == like ? server::Endpoint::StatementPost : server::Endpoint::Content;
        const server::Reply reply = gateway.Handle(endpoint, statement, {});
        EXPECT_EQ(reply.status, 503) << statement << ": " << reply.body;
        EXPECT_EQ(reply.body, "the database is unavailable");
        EXPECT_GT(reply.retryAfterSeconds, 0);
    }
    EXPECT_FALSE(health());

    ASSERT_TRUE(postgres.Resume().Ok()) << postgres.Log();
    // Back by itself: no restart of the gateway. Likes answered 200 are the
    // ones counted; none answered 503 is.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int after = 0;
    while (after < 20 && std::chrono::steady_clock::now() < until) {
        const server::Reply reply = gateway.Handle(server::Endpoint::StatementPost, like, {});
        if (reply.status == 200) {
            ++after;
        } else {
            EXPECT_EQ(reply.status, 503) << reply.body;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_EQ(after, 20) << "the gateway did not come back";
    EXPECT_TRUE(health());
    EXPECT_EQ(gateway.Handle(server::Endpoint::Content, read, {}).body,
              "[{\"id\":1,\"good\":" + std::to_string(acknowledged + after) + "}]");
}

// Writes waiting together are committed as one group; a write the database
// refuses rolls the group back, and the others are run again alone: each is
// answered for itself, and nothing is counted twice or lost.
TEST(PostgresWriteGroup, AWriteTheDatabaseRefusesCostsTheOthersOfItsGroupNothing) {
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    TESTSTORE_MAKE(store, StoreKind::Postgres, dir.Path());
    std::mutex logMutex;
    std::vector<std::string> log;
    server::GatewayOptions options;
    options.log = [&](std::string_view line) {
        std::lock_guard lock(logMutex);
        log.emplace_back(line);
    };
    std::unique_ptr<server::Gateway> opened = GatewayWithOneCard(*store, options);
    ASSERT_TRUE(opened);
    server::Gateway& gateway = *opened;
    const std::string id = gateway
                               .Handle(server::Endpoint::CardInsert,
                                       "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('w', "
                                       "'English', 'first')",
                                       {})
                               .body;
    // A database rule the gateway knows nothing of.
    ASSERT_EQ(store->Query("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "RAISE EXCEPTION 'refused by a rule'; END $$"),
              "");
    ASSERT_EQ(store->Query("CREATE TRIGGER refuse BEFORE UPDATE ON QuorbelFromUser FOR EACH ROW "
                           "WHEN (NEW.content = 'forbidden') EXECUTE FUNCTION refuse()"),
              "");

    // Holds card 1's row, so that the first like's group waits and the rest
    // queue up behind it as one group.
    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(store->location.url.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK);
    PQclear(PQexec(holder.get(), "BEGIN"));
    PQclear(PQexec(holder.get(), R"(UPDATE "Quorbel" SET good = good WHERE id = 1)"));

    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::pair<std::string, server::Reply>> replies;
    auto submit = [&](std::string statement) {
        gateway.Submit(server::Endpoint::StatementPost, statement, std::nullopt,
                       [&, statement](server::Reply reply) {
                           std::lock_guard lock(mutex);
                           replies.emplace_back(statement, std::move(reply));
                           answered.notify_all();
                       });
    };
    const std::string like = "UPDATE Quorbel SET good = good+1 WHERE id = 1";
    const std::string refused =
        "UPDATE QuorbelFromUser SET content = 'forbidden' WHERE id = " + id + " AND user = 'w'";
    const std::string edit =
        "UPDATE QuorbelFromUser SET content = 'edited' WHERE id = " + id + " AND user = 'w'";
    submit(like);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 10; ++i) submit(like);
    submit(refused);
    submit(edit);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PQclear(PQexec(holder.get(), "COMMIT"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return replies.size() == 13; }));
    }
    for (const auto& [statement, reply] : replies) {
        if (statement == refused) {
            EXPECT_EQ(reply.status, 500) << reply.body;
        } else {
            EXPECT_EQ(reply.status, 200) << statement << ": " << reply.body;
            EXPECT_EQ(reply.body, "1") << statement;
        }
    }
    EXPECT_EQ(store->Query("SELECT good FROM Quorbel WHERE id = 1"), "11\n");
    EXPECT_EQ(store->Query("SELECT content FROM QuorbelFromUser WHERE id = " + id), "edited\n");
    std::lock_guard lock(logMutex);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                                return line.find("refused by a rule") != std::string::npos;
                            }),
              2)
        << "once in its group, once alone";
}

// A write held up past --pool-wait (here by a row lock another client
// keeps) is answered 503 and cancelled: it is never counted.
TEST(PostgresWait, AWriteHeldPastItsWaitIsAnswered503AndNotCounted) {
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    TESTSTORE_MAKE(store, StoreKind::Postgres, dir.Path());
    server::GatewayOptions options;
    options.waitTimeoutMs = 300;
    options.log = [](std::string_view) {};
    std::unique_ptr<server::Gateway> opened = GatewayWithOneCard(*store, options);
    ASSERT_TRUE(opened);
    server::Gateway& gateway = *opened;
    const char* like = "UPDATE Quorbel SET good = good+1 WHERE id = 1";

    std::unique_ptr<PGconn, decltype(&PQfinish)> holder(PQconnectdb(store->location.url.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(holder.get()), CONNECTION_OK);
    PQclear(PQexec(holder.get(), "BEGIN"));
    PQclear(PQexec(holder.get(), R"(UPDATE "Quorbel" SET good = good WHERE id = 1)"));
    const server::Reply held = gateway.Handle(server::Endpoint::StatementPost, like, {});
    EXPECT_EQ(held.status, 503) << held.body;
    EXPECT_EQ(held.body, "the database is busy");
    EXPECT_GT(held.retryAfterSeconds, 0);
    // Reads are not held up by it.
    EXPECT_EQ(gateway.Handle(server::Endpoint::Content, "SELECT good FROM Quorbel WHERE id = 1", {}).body,
              R"([{"good":0}])");
    PQclear(PQexec(holder.get(), "COMMIT"));

    const server::Reply after = gateway.Handle(server::Endpoint::StatementPost, like, {});
    EXPECT_EQ(after.status, 200) << after.body;
    EXPECT_EQ(store->Query("SELECT good FROM Quorbel WHERE id = 1"), "1\n")
        << "the cancelled like was counted";
}

}  // namespace
