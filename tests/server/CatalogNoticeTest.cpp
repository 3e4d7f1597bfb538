// PostgreSQL servers told of catalogue changes rather than asking at each
// request: a change by any writer (an import, an operator's hide) reaches a
// server with a warm cache, and a change made while the listening connection
// is down is neither missed then (each read asks the database) nor after it
// is back (the generation is read after the LISTEN). The generation's own
// periodic read is set far beyond a test's length, so only the notifications
// and the read after each LISTEN can tell a server of a change here.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "server/catalog/Importer.h"
#include "server/cli/Commands.h"
#include "server/gateway/OpenGateway.h"
#include "server/storage/Schema.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

constexpr int kCards = 8;
constexpr const char* kListener = "contentserver-listen";

std::string Catalogue(const std::string& prefix) {
    return teststore::EnglishCatalogue(prefix, kCards);
}
using teststore::WaitUntil;

class CatalogNotices : public ::testing::Test {
protected:
    void SetUp() override {
        TESTSTORE_MAKE(store, teststore::StoreKind::Postgres, dir.Path());
        Import(Catalogue("first"));
        server::GatewayOptions options;
        options.catalogCheckMs = 600'000;
        options.listenRetryMs = 20;
        // One pooled connection, made when the cache is warmed: the reads go
        // on while the database refuses new connections.
        options.poolConnections = 1;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            log += std::string(line) + "\n";
        };
        for (auto& gateway : gateways) {
            auto opened = server::OpenGateway(store->location, options);
            ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
            gateway = std::move(opened.Value());
        }
        // Both listening (the read after the LISTEN done), then both caches warm.
        ASSERT_TRUE(WaitUntil([&] { return Listeners() == "2\n"; })) << Listeners();
        for (auto& gateway : gateways) ASSERT_EQ(Questions(*gateway).size(), std::size_t(kCards));
    }

    void TearDown() override {
        if (store) AllowConnections(true);
    }

    // A database refuses new connections only when told from another one.
    void AllowConnections(bool allow) {
        const std::string url = PostgresServer::Shared()->Url("postgres");
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(url.c_str()), &PQfinish);
        const std::string sql =
            "ALTER DATABASE " + Database() + " ALLOW_CONNECTIONS " + (allow ? "true" : "false");
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());
    }

    void Import(const std::string& tsv) {
        const std::filesystem::path file = dir.Path() / "English.tsv";
        gatewaytest::WriteFile(file, tsv);
        auto imported = server::catalog::ImportCatalog(store->location, {file});
        ASSERT_TRUE(imported.Ok()) << imported.ErrorText();
        ASSERT_TRUE(imported.Value().problems.empty()) << imported.Value().problems[0].Text();
    }

    // The listening connections that have read the generation since their LISTEN.
    std::string Listeners() const {
        return store->Query(std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name = '") +
                            kListener +
                            "' AND datname = current_database() AND query LIKE 'SELECT generation%'");
    }

    std::string Database() {
        if (name.empty()) {
            name = store->Query("SELECT current_database()");
            while (!name.empty() && name.back() == '\n') name.pop_back();
        }
        return name;
    }

    // Card id -> question, as a game's ordered content query is answered.
    std::map<int, std::string> Questions(server::Gateway& gateway) {
        const server::Reply reply = gateway.Handle(
            server::Endpoint::Content,
            "SELECT id,question FROM Quorbel WHERE language = 'English' ORDER BY id", std::nullopt);
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::map<int, std::string> out;
        if (reply.status != 200) return out;
        for (const auto& row : nlohmann::json::parse(reply.body))
            out[row.at("id").get<int>()] = row.at("question").get<std::string>();
        return out;
    }

    std::size_t LogCount(const std::string& words) {
        std::lock_guard lock(logMutex);
        std::size_t count = 0;
        for (std::size_t at = log.find(words); at != std::string::npos; at = log.find(words, at + 1)) ++count;
        return count;
    }

    // Hides or shows a card as the operator's command does, on a connection
    // of the test's own (made before new connections are refused).
    void SetHidden(PGconn* conn, int id, bool hidden) {
        const std::string statements[] = {
            "BEGIN",
            "UPDATE \"Quorbel\" SET hidden = " + std::string(hidden ? "1" : "0") +
                " WHERE id = " + std::to_string(id),
            server::storage::kRaiseCatalogGenerationSql,
            server::storage::kNotifyCatalogGenerationSql,
            "COMMIT",
        };
        for (const std::string& sql : statements) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn, sql.c_str()), &PQclear);
            const ExecStatusType status = PQresultStatus(r.get());
            ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
                << sql << ": " << PQerrorMessage(conn);
        }
    }

    // The log before the gateways, so it outlives their listener threads.
    std::mutex logMutex;
    std::string log;
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::unique_ptr<server::Gateway> gateways[2];
    std::string name;  // of the database
};

TEST_F(CatalogNotices, AChangeByAnyWriterReachesServersWithWarmCaches) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const std::map<int, std::string>&)> seen;
    };
    const Case cases[] = {
        {"an import", [&] { Import(Catalogue("second")); },
         [](const auto& questions) { return questions.size() == kCards && questions.at(3) == "second 3"; }},
        {"an operator's hide",
         [&] {
             std::vector<std::string> args{"moderation", "--db", store->Argument(), "hide", "4"};
             std::vector<char*> argv;
             for (auto& a : args) argv.push_back(a.data());
             std::ostringstream out, err;
             ASSERT_EQ(server::cli::ModerationCommand(static_cast<int>(argv.size()), argv.data(), out, err),
                       0)
                 << err.str();
         },
         [](const auto& questions) { return questions.size() == kCards - 1 && !questions.count(4); }},
    };
    for (const Case& c : cases) {
        c.change();
        for (auto& gateway : gateways) {
            std::map<int, std::string> last;
            EXPECT_TRUE(WaitUntil([&] { return c.seen(last = Questions(*gateway)); }))
                << c.what << " was not seen; the server answers " << nlohmann::json(last).dump();
        }
    }
}

TEST_F(CatalogNotices, AChangeWhileTheListenerIsDownIsSeenMeanwhileAndOnceItIsBack) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> writer(PQconnectdb(store->location.url.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(writer.get()), CONNECTION_OK) << PQerrorMessage(writer.get());
    // New connections refused: the listeners cut off stay down until allowed.
    ASSERT_FALSE(Database().empty());
    AllowConnections(false);
    const std::string cut = std::string(
                                "SELECT count(*) FROM (SELECT pg_terminate_backend(pid) FROM "
                                "pg_stat_activity WHERE application_name = '") +
                            kListener + "' AND datname = current_database()) AS cut";
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(writer.get(), cut.c_str()), &PQclear);
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQerrorMessage(writer.get());
    ASSERT_STREQ(PQgetvalue(r.get(), 0, 0), "2");
    ASSERT_TRUE(WaitUntil([&] { return LogCount("lost the connection listening") == 2; })) << log;

    // Meanwhile each read asks the database itself.
    SetHidden(writer.get(), 3, true);
    EXPECT_FALSE(Questions(*gateways[0]).count(3));
    // A change the other server is not asked about until its listener is back.
    SetHidden(writer.get(), 5, true);

    AllowConnections(true);
    ASSERT_TRUE(WaitUntil([&] { return LogCount("listening for catalogue changes again") == 2; })) << log;
    for (auto& gateway : gateways) {
        const std::map<int, std::string> questions = Questions(*gateway);
        EXPECT_FALSE(questions.count(3));
        EXPECT_FALSE(questions.count(5));
        EXPECT_EQ(questions.size(), std::size_t(kCards - 2));
    }

    // And the notifications reach the new connections.
    SetHidden(writer.get(), 3, false);
    for (auto& gateway : gateways) EXPECT_TRUE(WaitUntil([&] { return Questions(*gateway).count(3) == 1; }));
}

}  // namespace
