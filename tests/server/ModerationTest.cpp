// An operator's moderation on both stores: a hidden card is in no answer of
// any gateway on the database (cached ones included), an import keeps it
// hidden while it writes the card as its file says, show brings it back;
// custom cards likewise; and the command's listing and its mistakes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "app/net/Statements.h"
#include "server/catalog/Importer.h"
#include "server/catalog/Statistics.h"
#include "server/cli/Commands.h"
#include "server/storage/Database.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using gatewaytest::WriteFile;

// English cards 1..count of pack id % 2, round 1.
std::string Catalogue(int count, const std::string& textPrefix) {
    std::string text = std::string(server::catalog::kHeader) + "\n";
    for (int id = 1; id <= count; ++id)
        text += std::to_string(id) + "\t" + std::to_string(id % 2) + "\t1\tB\tB\t0\t2\t" + textPrefix + " " +
                std::to_string(id) + "\n";
    return text;
}

struct CommandRun {
    int status;
    std::string out, err;
};

class Moderation : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    void SetUp() override {
        TESTSTORE_MAKE(store, GetParam(), dir.Path());
        Import(Catalogue(12, "card"));
        // Two servers on one database, as instances behind a load balancer.
        for (auto& gateway : gateways) {
            auto opened = server::OpenGateway(store->location);
            ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
            gateway = std::move(opened.Value());
        }
    }

    void Import(const std::string& tsv) {
        WriteFile(file, tsv);
        auto imported = server::catalog::ImportCatalog(store->location, {file});
        ASSERT_TRUE(imported.Ok()) << imported.ErrorText();
        ASSERT_TRUE(imported.Value().problems.empty()) << imported.Value().problems[0].Text();
    }

    CommandRun Run(std::vector<std::string> words) {
        std::vector<std::string> args{"moderation", "--db", store->Argument()};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::ostringstream out, err;
        const int status =
            server::cli::ModerationCommand(static_cast<int>(argv.size()), argv.data(), out, err);
        return {status, out.str(), err.str()};
    }

    nlohmann::json Rows(server::Gateway& gateway, std::string_view statement) {
        const server::Reply reply = gateway.Handle(server::Endpoint::Content, statement, std::nullopt);
        EXPECT_EQ(reply.status, 200) << statement << " -> " << reply.body;
        return reply.status == 200 ? nlohmann::json::parse(reply.body) : nlohmann::json::array();
    }

    // On PostgreSQL a change reaches the servers as a notification, a moment
    // after it is committed: waits (boundedly) until every gateway's ordered
    // answer passes `seen`. On SQLite the next read sees it, and is checked so.
    void AwaitChange(const std::function<bool(const nlohmann::json&)>& seen) {
        if (!store->Postgres()) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (auto& gateway : gateways) {
            for (;;) {
                const server::Reply reply = gateway->Handle(
                    server::Endpoint::Content,
                    "SELECT id,question FROM Quorbel WHERE language = 'English' ORDER BY id", std::nullopt);
                if (reply.status == 200 && seen(nlohmann::json::parse(reply.body))) break;
                if (std::chrono::steady_clock::now() >= until) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    static std::function<bool(const nlohmann::json&)> IdsAre(std::set<int> expected) {
        return [expected](const nlohmann::json& rows) {
            std::set<int> ids;
            for (const auto& row : rows) ids.insert(row.at("id").get<int>());
            return ids == expected;
        };
    }

    // The ids every gateway answers to the content statements a game sends
    // (a random pick is cached whole, an ordered one as it is); fails the
    // test when the two gateways or the two statements disagree.
    std::set<int> Dealt() {
        const std::string statements[] = {
            "SELECT id,question FROM Quorbel WHERE language = 'English' AND round = 1 AND (mode = 0 OR mode "
            "= "
            "1) ORDER BY RANDOM() LIMIT 100",
            "SELECT id,question FROM Quorbel WHERE language = 'English' ORDER BY id"};
        std::set<int> first;
        bool firstSet = false;
        for (auto& gateway : gateways) {
            for (const std::string& statement : statements) {
                std::set<int> ids;
                for (const auto& row : Rows(*gateway, statement)) ids.insert(row.at("id").get<int>());
                if (!firstSet) first = ids, firstSet = true;
                EXPECT_EQ(ids, first) << statement;
            }
        }
        return first;
    }

    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::filesystem::path file = dir.Path() / "English.tsv";
    std::unique_ptr<server::Gateway> gateways[2];
};

INSTANTIATE_TEST_SUITE_P(Stores, Moderation, teststore::kBothStores, teststore::KindName);

std::set<int> AllBut(int count, std::set<int> left_out) {
    std::set<int> out;
    for (int id = 1; id <= count; ++id)
        if (!left_out.count(id)) out.insert(id);
    return out;
}

TEST_P(Moderation, AHiddenCardIsNeverDealtAnImportKeepsItHiddenAndShowBringsItBack) {
    ASSERT_EQ(Dealt(), AllBut(12, {}));  // every answer now cached

    CommandRun run = Run({"hide", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "moderation: catalogue card 4 hidden\n");
    AwaitChange(IdsAre(AllBut(12, {4})));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Dealt(), AllBut(12, {4}));
    // A statement that names the card itself does not reach it either.
    EXPECT_EQ(Rows(*gateways[0], "SELECT id FROM Quorbel WHERE id = 4 OR id = 5"),
              nlohmann::json::parse(R"([{"id":5}])"));

    // The file rewrites every card: card 4 is written as it says and stays hidden.
    Import(Catalogue(12, "new card"));
    AwaitChange(
        [](const nlohmann::json& rows) { return !rows.empty() && rows[0].at("question") == "new card 1"; });
    EXPECT_EQ(Dealt(), AllBut(12, {4}));
    EXPECT_EQ(store->Query("SELECT question, hidden FROM Quorbel WHERE id = 4"), "new card 4|1\n");
    run = Run({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("catalogue card 4 (English): new card 4"), std::string::npos) << run.out;

    run = Run({"show", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    AwaitChange(IdsAre(AllBut(12, {})));
    EXPECT_EQ(Dealt(), AllBut(12, {}));
    run = Run({});
    EXPECT_EQ(run.out.find("catalogue card 4"), std::string::npos) << run.out;
}

TEST_P(Moderation, AHiddenCustomCardIsLeftOutOfItsWritersAnswers) {
    std::vector<std::string> ids;
    for (const char* text : {"kept", "hidden one"}) {
        const server::Reply inserted = gateways[0]->Handle(
            server::Endpoint::CardInsert,
            std::string("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('w1', 'English', '") +
                text + "')",
            std::nullopt);
        ASSERT_EQ(inserted.status, 200) << inserted.body;
        ids.push_back(inserted.body);
    }
    // A catalogue card of the same id stays dealt: --custom names the other table.
    CommandRun run = Run({"hide", ids[1], "--custom"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "moderation: custom card " + ids[1] + " hidden\n");
    EXPECT_EQ(Dealt(), AllBut(12, {}));
    for (auto& gateway : gateways) {
        const nlohmann::json rows = Rows(*gateway, "SELECT * FROM QuorbelFromUser WHERE user = 'w1'");
        ASSERT_EQ(rows.size(), 1u) << rows.dump();
        EXPECT_EQ(rows[0].at("content"), "kept");
        EXPECT_FALSE(rows[0].contains("hidden")) << "the flag is the server's own: " << rows.dump();
    }
    EXPECT_NE(Run({}).out.find("custom card " + ids[1] + " (English): hidden one"), std::string::npos);
    ASSERT_EQ(Run({"show", ids[1], "--custom"}).status, 0);
    EXPECT_EQ(Rows(*gateways[1], "SELECT content FROM QuorbelFromUser WHERE user = 'w1'").size(), 2u);
}

TEST_P(Moderation, MistakesAreRefusedAndChangeNothing) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"hide", "99"}, 1, "there is no catalogue card 99"},
        {{"show", "99", "--custom"}, 1, "there is no custom card 99"},
        {{"hide"}, 2, "say hide ID, show ID or dismiss ID"},
        {{"hide", "4x"}, 2, "say hide ID, show ID or dismiss ID"},
        {{"delete", "4"}, 2, "say hide ID, show ID or dismiss ID"},
        {{"hide", "4", "5"}, 2, "say hide ID, show ID or dismiss ID"},
        {{"--top", "0"}, 2, "--top is a whole number"},
        {{"block", "AAAAAA"}, 1, "there is no shared code AAAAAA"},
        {{"block", "ab12"}, 2, "say block CODE or unblock CODE"},
        {{"unblock"}, 2, "say block CODE or unblock CODE"},
    };
    const std::string before = store->Snapshot();
    for (const Case& c : cases) {
        const CommandRun run = Run(c.words);
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(store->Snapshot(), before);
}

// A blocked code answers no card on any server sharing the database, and
// answers its cards again once unblocked.
TEST_P(Moderation, BlockAndUnblockACode) {
    const std::string writer = "4815162342000000009";
    const server::Reply inserted =
        gateways[0]->Handle(server::Endpoint::CardInsert,
                            net::InsertCustomStatement(writer, "English", "a shared card"), std::nullopt);
    ASSERT_EQ(inserted.status, 200) << inserted.body;
    const server::Reply shared = gateways[0]->Handle(server::Endpoint::CardInsert,
                                                     net::ShareStatement(writer, "English"), std::nullopt);
    ASSERT_EQ(shared.status, 200) << shared.body;
    const std::string code = shared.body;
    const auto answered = [&] {
        std::set<std::size_t> sizes;
        for (auto& gateway : gateways) sizes.insert(Rows(*gateway, net::SharedCardsStatement(code)).size());
        return sizes;
    };
    EXPECT_EQ(answered(), std::set<std::size_t>{1});
    CommandRun run = Run({"block", code});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "moderation: code " + code + " blocked\n");
    EXPECT_EQ(answered(), std::set<std::size_t>{0});
    run = Run({"unblock", code});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(answered(), std::set<std::size_t>{1});
}

}  // namespace

// What the dashboard's queue does on both stores: dismissing closes a card's
// open reports (kept, so the same writers cannot report it again), leaves
// the card dealt, and a later report of another writer opens it again.
TEST_P(Moderation, DismissedReportsLeaveTheQueueUntilAnotherWriterReports) {
    auto report = [&](const std::string& writer, int card, const std::string& reason) {
        return gateways[0]
            ->Handle(server::Endpoint::StatementPost,
                     "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('" + writer +
                         "', 'Quorbel', " + std::to_string(card) + ", '" + reason + "')",
                     std::nullopt)
            .status;
    };
    ASSERT_EQ(report("w1", 3, "offensive"), 200);
    ASSERT_EQ(report("w2", 3, "nonsense"), 200);
    ASSERT_EQ(report("w1", 4, "other"), 200);
    auto db = server::storage::OpenDatabase(store->location, server::storage::SchemaAction::Check);
    ASSERT_TRUE(db.Ok()) << db.ErrorText();
    auto queue = [&] {
        std::vector<std::pair<int, std::int64_t>> cards;
        auto reported = server::catalog::ReportedCards(*db.Value(), server::catalog::Reports::Open, 10);
        EXPECT_TRUE(reported.Ok()) << reported.ErrorText();
        if (reported.Ok())
            for (const auto& card : reported.Value())
                cards.emplace_back(static_cast<int>(card.id), card.reports);
        return cards;
    };
    using Queue = std::vector<std::pair<int, std::int64_t>>;
    EXPECT_EQ(queue(), (Queue{{3, 2}, {4, 1}}));

    auto dismissed = server::catalog::DismissReports(*db.Value(), server::catalog::CardTable::Catalogue, 3);
    ASSERT_TRUE(dismissed.Ok()) << dismissed.ErrorText();
    EXPECT_EQ(dismissed.Value(), 2);
    EXPECT_EQ(queue(), (Queue{{4, 1}}));
    EXPECT_EQ(Dealt(), AllBut(12, {}));
    // Every report is still counted where all of them are shown (stats).
    auto all = server::catalog::ReportedCards(*db.Value(), server::catalog::Reports::All, 10);
    ASSERT_TRUE(all.Ok());
    ASSERT_EQ(all.Value().size(), 2u);
    EXPECT_EQ(all.Value()[0].reports, 2);

    // The command does the same; a card with no open report is said so.
    const CommandRun dismissCommand = Run({"dismiss", "4"});
    EXPECT_EQ(dismissCommand.status, 0) << dismissCommand.err;
    EXPECT_EQ(dismissCommand.out, "moderation: dismissed 1 report(s) of catalogue card 4\n");
    EXPECT_EQ(Run({"dismiss", "4"}).status, 1);
    EXPECT_EQ(Run({"dismiss", "4", "--custom"}).status, 1);
    EXPECT_TRUE(queue().empty());

    EXPECT_EQ(report("w1", 3, "other"), 409) << "one report per writer and card, dismissed or not";
    EXPECT_TRUE(queue().empty());
    ASSERT_EQ(report("w3", 3, "wrong-language"), 200);
    ASSERT_EQ(report("w3", 4, "offensive"), 200);
    EXPECT_EQ(queue(), (Queue{{3, 1}, {4, 1}}));  // ties in card order
    auto reasons = server::catalog::ReportedCards(*db.Value(), server::catalog::Reports::Open, 10);
    ASSERT_TRUE(reasons.Ok());
    EXPECT_EQ(reasons.Value()[0].reasons,
              (std::vector<std::pair<std::string, std::int64_t>>{{"wrong-language", 1}}));
}
