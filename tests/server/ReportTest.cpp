// Players' reports of cards on both stores: the one INSERT shape the
// statement post takes, stored once per writer id and card; the refused
// shapes; a writer's reports a day and an address's; and the operator's
// list of the most reported cards.
#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "server/catalog/Importer.h"
#include "server/cli/Commands.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using gatewaytest::WriteFile;
using server::Endpoint;
using server::Reply;

// The card goes in unquoted, as the policy wants a number, and the texts are pasted in as they
// are, so a caller must pass no single quote.
std::string Report(const std::string& writer, const std::string& table, int card, const std::string& reason) {
    return "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('" + writer + "', '" + table +
           "', " + std::to_string(card) + ", '" + reason + "')";
}

// Keys made here differ in the fourth byte alone: equal arguments give the same client, and
// Address(1) and Address(2) are two.
server::ClientKey Address(unsigned char last) {
    server::ClientKey key{};
    key[0] = 198;
    key[1] = 51;
    key[2] = 100;
    key[3] = last;
    key[15] = 4;
    return key;
}

// Each test runs once per store kind, against a freshly built store with five catalogue cards and
// one custom card.
class Reports : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    void SetUp() override {
        TESTSTORE_MAKE(store, GetParam(), dir.Path());
        // English cards 1..5; card 5 hidden by an operator.
        std::string tsv = std::string(server::catalog::kHeader) + "\n";
        // The text "card N" of each row is what the moderation list later prints beside the card's
        // number.
        for (int id = 1; id <= 5; ++id)
            tsv += std::to_string(id) + "\t0\t1\tB\tB\t0\t2\tcard " + std::to_string(id) + "\n";
        WriteFile(dir.Path() / "English.tsv", tsv);
        auto imported = server::catalog::ImportCatalog(store->location, {dir.Path() / "English.tsv"});
        ASSERT_TRUE(imported.Ok() && imported.Value().problems.empty());
        // Hidden straight in the store, before the gateway opens. An UPDATE returns no rows, so
        // the empty string means it went through.
        ASSERT_EQ(store->Query("UPDATE Quorbel SET hidden = 1 WHERE id = 5"), "");
        server::GatewayOptions options;
        // Small enough to reach in a few posts. The writer's limit is below the address's, so one
        // writer id alone can't use up an address: that takes at least two.
        options.reportsPerWriter = 3;
        options.reportsPerAddress = 4;
        auto opened = server::OpenGateway(store->location, options);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        gateway = std::move(opened.Value());
        const Reply custom = gateway->Handle(
            Endpoint::CardInsert,
            "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('owner', 'English', 'my card')",
            std::nullopt);
        ASSERT_EQ(custom.status, 200) << custom.body;
        // A card insert answers with the new row's id as its whole body, and that id is how the
        // tests name the custom card.
        customId = std::stoi(custom.body);
    }

    // No client address is given here, so only the writer's limit applies: the last test stores
    // six reports this way although an address may send four.
    Reply Post(const std::string& statement, Endpoint endpoint = Endpoint::StatementPost) {
        return gateway->Handle(endpoint, statement, std::nullopt);
    }
    // SubmitFrom hands its reply to a callback. Waiting on the future makes the call synchronous
    // and keeps the promise, captured by reference, alive until the reply is there.
    Reply PostFrom(const server::ClientKey& client, const std::string& statement) {
        std::promise<Reply> promise;
        gateway->SubmitFrom(client, Endpoint::StatementPost, statement, std::nullopt,
                            [&](Reply reply) { promise.set_value(std::move(reply)); });
        return promise.get_future().get();
    }
    // One line per report, columns joined by "|", in the order the reports were stored.
    std::string Stored() {
        return store->Query("SELECT user, cardtable, card, reason FROM Card_report ORDER BY id");
    }

    // Members are destroyed in reverse order, so the gateway goes before the store it reads and
    // the store before its folder.
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::unique_ptr<server::Gateway> gateway;
    int customId = 0;
};

INSTANTIATE_TEST_SUITE_P(Stores, Reports, teststore::kBothStores, teststore::KindName);

TEST_P(Reports, OneShapeIsStoredOncePerWriterAndCardAndEveryOtherIsRefused) {
    const std::string custom = std::to_string(customId);
    struct Case {
        std::string statement;
        Endpoint endpoint;
        int status;
        const char* says;  // in the body
    };
    // The rows run from top to bottom on one store, and the order matters: the 409 for w1's
    // "nonsense" exists because the first row already stored w1 on card 1. The second row shows
    // that keyword case, backquotes, column order and a closing semicolon make no difference. Near
    // the end, statements that fit one endpoint are refused on another.
    const Case cases[] = {
        {Report("w1", "Quorbel", 1, "offensive"), Endpoint::StatementPost, 200, "1"},
        {"insert into `Card_report` (reason, card, cardtable, user) values ('other', " + custom +
             ", 'QuorbelFromUser', 'w1');",
         Endpoint::StatementPost, 200, "1"},
        {Report("w2", "Quorbel", 1, "wrong-language"), Endpoint::StatementPost, 200, "1"},
        // The same writer and card again, for any reason.
        {Report("w1", "Quorbel", 1, "nonsense"), Endpoint::StatementPost, 409, "reported it already"},
        // No such card, or one an operator hid.
        {Report("w3", "Quorbel", 99, "other"), Endpoint::StatementPost, 409, "not there or hidden"},
        {Report("w3", "Quorbel", 5, "other"), Endpoint::StatementPost, 409, "not there or hidden"},
        {Report("w3", "QuorbelFromUser", customId + 1, "other"), Endpoint::StatementPost, 409, "not there"},
        // Shapes the policy refuses.
        {Report("w3", "Quorbel", 2, "spam"), Endpoint::StatementPost, 400, "reason is offensive, nonsense"},
        {Report("w3", "Soft_manager", 1, "other"), Endpoint::StatementPost, 400, "cardtable is"},
        {Report("w3", "quorbel", 2, "other"), Endpoint::StatementPost, 400, "cardtable is"},
        {"INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('w3', 'Quorbel', '2', 'other')",
         Endpoint::StatementPost, 400, "card is a number"},
        {"INSERT INTO Card_report (user, cardtable, card, reason, day) VALUES ('w3', 'Quorbel', 2, 'other', "
         "1)",
         Endpoint::StatementPost, 400, "names user, cardtable, card and reason"},
        {"INSERT INTO Card_report (user, card, reason) VALUES ('w3', 2, 'other')", Endpoint::StatementPost,
         400, "names user, cardtable, card and reason"},
        {"INSERT INTO Card_report (user, user, card, reason) VALUES ('w3', 'w4', 2, 'other')",
         Endpoint::StatementPost, 400, "named twice"},
        {"INSERT INTO Quorbel (id, language, question) VALUES (9, 'English', 'x')", Endpoint::StatementPost,
         400, "refused"},
        {"INSERT INTO QuorbelFromUser (user, language, content) VALUES ('w3', 'English', 'x')",
         Endpoint::StatementPost, 400, "refused"},
        {"UPDATE Card_report SET reason = 'other' WHERE id = 1", Endpoint::StatementPost, 400, "refused"},
        {"DELETE FROM Card_report WHERE id = 1", Endpoint::StatementPost, 400, "refused"},
        {"SELECT user FROM Card_report WHERE card = 1", Endpoint::Content, 400, "refused"},
        {Report("w3", "Quorbel", 2, "other"), Endpoint::CardInsert, 400, "refused"},
    };
    for (const Case& c : cases) {
        const Reply reply = Post(c.statement, c.endpoint);
        EXPECT_EQ(reply.status, c.status) << c.statement << " -> " << reply.body;
        EXPECT_NE(reply.body.find(c.says), std::string::npos) << c.statement << " -> " << reply.body;
    }
    // Just the three accepted rows are stored. w1's reason for card 1 is still "offensive", so the
    // repeat didn't overwrite it.
    std::string expected =
        "w1|Quorbel|1|offensive\nw1|QuorbelFromUser|" + custom + "|other\nw2|Quorbel|1|wrong-language\n";
    EXPECT_EQ(Stored(), expected);
}

TEST_P(Reports, AWriterAndAnAddressAreHeldToTheirReportsADay) {
    // Three a day for a writer: the fourth is refused, another writer goes on.
    for (int card = 1; card <= 3; ++card) EXPECT_EQ(Post(Report("busy", "Quorbel", card, "other")).body, "1");
    // Card 4 is visible and "busy" hasn't reported it yet, so nothing but the day's limit can
    // refuse this one.
    const Reply fourth = Post(Report("busy", "Quorbel", 4, "other"));
    EXPECT_EQ(fourth.status, 409);
    EXPECT_NE(fourth.body.find("sent 3 reports today"), std::string::npos) << fourth.body;
    EXPECT_EQ(Post(Report("calm", "Quorbel", 4, "other")).body, "1");

    // Four a day from an address, whatever writer ids it makes up; a report
    // refused for another reason gives its place back.
    const server::ClientKey a = Address(1), b = Address(2);
    // "busy" is already at its limit, so this gets the writer's 409. Had it kept one of the
    // address's four places, the last of the four posts below would be the fifth and get 429.
    EXPECT_EQ(PostFrom(a, Report("busy", "Quorbel", 4, "other")).status, 409);
    for (int writer = 0; writer < 4; ++writer)
        EXPECT_EQ(PostFrom(a, Report("made-up" + std::to_string(writer), "Quorbel", 2, "other")).status, 200);
    // A new writer id on a visible card passes every other check, which leaves the address's limit
    // as the cause.
    const Reply over = PostFrom(a, Report("made-up9", "Quorbel", 2, "other"));
    EXPECT_EQ(over.status, 429);
    EXPECT_GT(over.retryAfterSeconds, 0);
    // The same report from the other address is stored, so the 429 above left no row behind that
    // would make this a repeat.
    EXPECT_EQ(PostFrom(b, Report("made-up9", "Quorbel", 2, "other")).status, 200);
    // Other statements of the address are not counted.
    EXPECT_EQ(PostFrom(a, "UPDATE Quorbel SET good = good+1 WHERE id = 2").status, 200);
    // Three from "busy", one from "calm", four from the first address and one from the second make
    // nine.
    EXPECT_EQ(store->Query("SELECT count(*) FROM Card_report"), "9\n");
}

// Cards get three, two and one reports, so the ranking has no ties and a top of two must drop the
// last.
TEST_P(Reports, TheOperatorSeesTheMostReportedCardsFirstWithTheirReasons) {
    for (int writer = 0; writer < 3; ++writer)
        ASSERT_EQ(
            Post(Report("p" + std::to_string(writer), "Quorbel", 3, writer ? "offensive" : "other")).body,
            "1");
    ASSERT_EQ(Post(Report("p0", "QuorbelFromUser", customId, "nonsense")).body, "1");
    ASSERT_EQ(Post(Report("p1", "QuorbelFromUser", customId, "nonsense")).body, "1");
    ASSERT_EQ(Post(Report("p0", "Quorbel", 1, "wrong-language")).body, "1");
    // Hidden only after its reports are in, since a report of a hidden card is refused. The list
    // must still show the card, marked as hidden.
    ASSERT_EQ(store->Query("UPDATE Quorbel SET hidden = 1 WHERE id = 3"), "");

    // argv holds pointers into these strings, so args must stay alive and unchanged while a
    // command runs.
    std::vector<std::string> args{"moderation", "--db", store->Argument(), "--top", "2"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    std::ostringstream out, err;
    ASSERT_EQ(server::cli::ModerationCommand(static_cast<int>(argv.size()), argv.data(), out, err), 0)
        << err.str();
    const std::string text = out.str();
    // The whole entry is matched, with the commoner reason first: writer 0 sent "other", writers 1
    // and 2 "offensive".
    const std::size_t first = text.find("catalogue card 3 (English, hidden): card 3 [offensive 2, other 1]");
    const std::size_t second =
        text.find("custom card " + std::to_string(customId) + " (English): my card [nonsense 2]");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second) << text;
    // The space after the 1 keeps a longer number such as 10 from matching.
    EXPECT_EQ(text.find("catalogue card 1 "), std::string::npos) << "--top 2 shows two: " << text;

    // stats ranks them beside the most liked and disliked.
    args[0] = "stats";
    // Assigning args[0] may move its buffer, so the pointers are taken again. Without the clear,
    // the old ones would stay in front and the arguments would be passed twice.
    argv.clear();
    for (auto& arg : args) argv.push_back(arg.data());
    std::ostringstream statsOut, statsErr;
    server::cli::StatsCommand(static_cast<int>(argv.size()), argv.data(), statsOut, statsErr);
    const std::string stats = statsOut.str();
    const std::size_t title = stats.find("Most reported cards\n");
    // The checks below compare positions with this one, so the test stops here if the heading is
    // missing.
    ASSERT_NE(title, std::string::npos) << stats << statsErr.str();
    EXPECT_GT(stats.find("catalogue card 3 (English, hidden)"), title) << stats;
    // A missing heading gives npos, the largest value, and so fails this check too.
    EXPECT_LT(stats.find("Most disliked cards"), title) << stats;
}

}  // namespace
