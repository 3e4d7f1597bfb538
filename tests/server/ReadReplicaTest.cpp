// A content server reading the catalogue from a streaming replica: a real
// primary and a real hot standby (pg_basebackup -R of the test program's
// private server), the server run with --read-db. Cache fills go to the
// standby once it has replayed the change they follow, never before (replay
// paused: the primary answers); a writer's own cards and every counter come
// from the primary; the standby stopped under load costs no request and
// /healthz says "degraded" meanwhile, still 200.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/net/Statements.h"
#include "base/Protocol.h"
#include "server/catalog/Catalog.h"
#include "tests/server/StoreTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using httptest::HttpsClient;
using httptest::HttpsResult;
using storetest::Post;

constexpr int kCards = 8;
constexpr int kMaxLagMs = 300;

std::string Catalogue(const std::string& prefix) {
    return teststore::EnglishCatalogue(prefix, kCards);
}
using teststore::WaitUntil;

// One statement of the test's own on `url`; the first column of the first row, or "error: ...".
std::string Sql(const std::string& url, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(url.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) return "error: " + std::string(PQerrorMessage(conn.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return "error: " + std::string(PQresultErrorMessage(r.get()));
    return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

class ReadReplica : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        replica = PostgresServer::SharedReplica(&why);
        ASSERT_NE(replica, nullptr) << why;
        static int next = 0;
        name = "replica" + std::to_string(++next);
        auto url = storetest::Postgres().CreateDatabase(name);
        ASSERT_TRUE(url) << url.ErrorText();
        primaryUrl = url.Value();
        Import("first");
        auto started = storetest::Serve(primaryUrl, {"--read-db", replica->Url(name), "--read-db-max-lag",
                                                     std::to_string(kMaxLagMs), "--pool", "4"});
        ASSERT_TRUE(started) << started.ErrorText();
        server = std::move(started.Value());
        client = std::make_unique<HttpsClient>(server->Certificate().certFile);
        // Reads go to the standby once it has the new database and its cards.
        ASSERT_TRUE(WaitUntil([&] { return OnReplica() == "first 1"; })) << OnReplica();
        ASSERT_TRUE(WaitUntil([&] { return Health() == "200 ok\n"; })) << Health() << server->Errors();
    }

    void TearDown() override {
        if (!replica) return;
        if (!replica->Running()) {
            EXPECT_TRUE(replica->Resume());
        }
        Sql(replica->Url("postgres"), "SELECT pg_wal_replay_resume()");
    }

    void Import(const std::string& prefix) {
        const std::filesystem::path file = temp.Path() / "English.tsv";
        std::ofstream(file) << Catalogue(prefix);
        auto imported = storetest::RunContentServer({"import", "--db", primaryUrl, file.string()});
        ASSERT_TRUE(imported) << imported.ErrorText();
    }

    void PauseReplay(bool pause) {
        const std::string url = replica->Url("postgres");
        ASSERT_EQ(Sql(url, pause ? "SELECT pg_wal_replay_pause()" : "SELECT pg_wal_replay_resume()"), "");
    }

    // "STATUS BODY" of GET /healthz.
    std::string Health() {
        HttpsClient fresh(server->Certificate().certFile);
        const HttpsResult r = fresh.Send(server->BaseUrl() + "/healthz", "", "", "GET");
        return std::to_string(r.status) + " " + r.body;
    }

    // Card 1's question, by a content query no earlier request asked (a
    // cache fill each time) unless `again` repeats the last one.
    std::string FirstQuestion(bool again = false) {
        if (!again) ++asked;
        const HttpsResult r = Post(*client, *server, base::kContentPath,
                                   "SELECT id,question FROM Quorbel WHERE language = 'English' AND id <> " +
                                       std::to_string(1000 + asked) + " ORDER BY id");
        if (r.status != 200) return "status " + std::to_string(r.status) + ": " + r.body;
        const auto rows = nlohmann::json::parse(r.body);
        return rows.empty() ? "no cards" : rows[0].at("question").get<std::string>();
    }

    // Card 1's question as the standby itself has it now.
    std::string OnReplica() {
        return Sql(replica->Url(name), "SELECT question FROM \"Quorbel\" WHERE id = 1");
    }

    TempFolder temp{"fendry-replica"};
    PostgresServer* replica = nullptr;
    std::string name, primaryUrl;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<HttpsClient> client;
    int asked = 0;
};

TEST_F(ReadReplica, AnImportIsServedFromTheStandbyOnceReplayedAndNeverBefore) {
    EXPECT_EQ(FirstQuestion(), "first 1");
    // The fill ran on the standby: its backend's last statement read the cards.
    EXPECT_NE(Sql(replica->Url(name),
                  "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'contentserver' AND "
                  "datname = current_database() AND query LIKE '%FROM \"Quorbel\"%'"),
              "0");

    // Replay paused: the standby keeps the old catalogue, and the cached
    // query, filled again once the server is told of the import, answers
    // the new one (a fill from the standby would keep the old for good).
    PauseReplay(true);
    Import("second");
    EXPECT_TRUE(WaitUntil([&] { return FirstQuestion(true) == "second 1"; })) << FirstQuestion(true);
    EXPECT_EQ(OnReplica(), "first 1");
    EXPECT_EQ(FirstQuestion(), "second 1");
    // The standby behind by more than the bound: still healthy, said degraded.
    std::string health;
    EXPECT_TRUE(WaitUntil([&] { return (health = Health()).rfind("200 degraded: ", 0) == 0; })) << health;
    EXPECT_NE(health.find("lags"), std::string::npos) << health;

    PauseReplay(false);
    EXPECT_TRUE(WaitUntil([&] { return Health() == "200 ok\n"; })) << Health();
    EXPECT_EQ(OnReplica(), "second 1");
    Import("third");
    EXPECT_TRUE(WaitUntil([&] { return FirstQuestion() == "third 1"; })) << FirstQuestion(true);

    // The primary named as the read database is a slip that stops the start.
    auto wrong = storetest::Serve(primaryUrl, {"--read-db", primaryUrl});
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.ErrorText().find("is not a hot standby"), std::string::npos) << wrong.ErrorText();
}

TEST_F(ReadReplica, AWritersCardsAndTheCountsComeFromThePrimaryAndAStoppedStandbyCostsNoRequest) {
    // With the standby frozen, a new card is in its writer's list at once.
    PauseReplay(true);
    const std::string writer = "1414213562373095048";
    const HttpsResult inserted =
        Post(*client, *server, base::kInsertPath, net::InsertCustomStatement(writer, "English", "mine"));
    ASSERT_EQ(inserted.status, 200) << inserted.body;
    const HttpsResult list =
        Post(*client, *server, base::kContentPath, net::CustomFetchStatement(writer, "English"));
    EXPECT_EQ(list.body, "[{\"id\":" + inserted.body + ",\"content\":\"mine\",\"ison\":1}]");
    PauseReplay(false);

    // Fills (each request a query of its own) and likes from a few clients;
    // the standby stopped in the middle.
    constexpr int kClients = 6, kCard = 3;
    const std::string good = "SELECT good FROM \"Quorbel\" WHERE id = " + std::to_string(kCard);
    const long before = std::stol(Sql(primaryUrl, good));
    std::atomic<bool> stop{false};
    std::atomic<int> likes{0}, reads{0}, failures{0};
    std::string failure;
    std::mutex failureMutex;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            HttpsClient own(server->Certificate().certFile);
            for (int i = 0; !stop; ++i) {
                const HttpsResult read = Post(own, *server, base::kContentPath,
                                              "SELECT id FROM Quorbel WHERE language = 'English' AND id <> " +
                                                  std::to_string(100000 * (c + 1) + i));
                const HttpsResult like =
                    Post(own, *server, base::kStatementPostPath, net::LikeStatement(kCard));
                reads += read.status == 200;
                likes += like.status == 200 && like.body == "1";
                for (const HttpsResult* r : {&read, &like})
                    if (r->status != 200) {
                        ++failures;
                        std::lock_guard lock(failureMutex);
                        failure = std::to_string(r->status) + " " + r->body + r->transportError;
                    }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int readsBefore = reads.load();
    ASSERT_TRUE(replica->Stop());
    std::string health;
    EXPECT_TRUE(WaitUntil([&] { return (health = Health()).rfind("200 degraded: ", 0) == 0; })) << health;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (std::thread& t : clients) t.join();

    EXPECT_EQ(failures.load(), 0) << failure;
    EXPECT_GT(readsBefore, 0);
    EXPECT_GT(reads.load(), readsBefore);
    // Every like answered is counted, once.
    EXPECT_EQ(std::stol(Sql(primaryUrl, good)) - before, likes.load());

    // The standby back, its reads are taken up again.
    ASSERT_TRUE(replica->Resume());
    EXPECT_TRUE(WaitUntil([&] { return Health() == "200 ok\n"; })) << Health();
}

}  // namespace
