// The same catalogue served from an SQLite file, from PostgreSQL, and from
// PostgreSQL reading its catalogue from a streaming replica (--read-db), by
// three real content servers: every exchange of the app gets the same status
// and the same bytes from each (a random order aside: then the same rows,
// each byte for byte), reads and writes alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/net/Statements.h"
#include "base/ContentQuery.h"
#include "base/Protocol.h"
#include "base/TempFolder.h"
#include "tests/server/StoreTestSupport.h"

namespace {

using ChallengeClass::TamskChallenge;
using httptest::HttpsClient;
using httptest::HttpsResult;
using storetest::Post;
using storetest::RowsOf;

// Reads the query text that the localization file of this language holds. Parsing does not throw:
// a missing or malformed file gives a value that is no object, and so an empty string, which the
// caller must check for.
std::string Template(const std::string& language) {
    std::ifstream in(std::filesystem::path(FENDRY_SOURCE_DIR) / "assets/localization" / (language + ".json"));
    const auto terms = nlohmann::json::parse(in, nullptr, false);
    return terms.is_object() ? terms.value("Settings/query", "") : "";
}

// Runs three servers side by side and sends each exchange to all of them through Both. The SQLite
// server's answer is the reference that the other two are compared with, so an expectation on the
// returned result holds for all three once the comparisons pass.
class StoreParity : public ::testing::Test {
protected:
    void SetUp() override {
        auto file = storetest::CataloguedSqlite(temp.Path());
        ASSERT_TRUE(file) << file.ErrorText();
        auto url = storetest::CataloguedPostgres("parity");
        ASSERT_TRUE(url) << url.ErrorText();
        std::string why;
        PostgresServer* replica = PostgresServer::SharedReplica(&why);
        ASSERT_NE(replica, nullptr) << why;
        // The third server gets a database of its own. If it shared "parity" with the second, each
        // like would be counted twice there and each insert would take two ids, and the answers
        // would drift apart from SQLite's.
        auto replicatedUrl = storetest::CataloguedPostgres("parity_replicated");
        ASSERT_TRUE(replicatedUrl) << replicatedUrl.ErrorText();
        // A small card limit, so that the refusal beyond it is compared too.
        const std::vector<std::string> extra{"--max-cards-per-writer", "3"};
        auto a = storetest::Serve(file.Value().string(), extra);
        ASSERT_TRUE(a) << a.ErrorText();
        auto b = storetest::Serve(url.Value(), extra);
        ASSERT_TRUE(b) << b.ErrorText();
        std::vector<std::string> withReplica = extra;
        // The replica is addressed by the same database name as on the primary, whose URL the
        // server still gets as its main database.
        withReplica.insert(withReplica.end(), {"--read-db", replica->Url("parity_replicated")});
        auto c = storetest::Serve(replicatedUrl.Value(), withReplica);
        ASSERT_TRUE(c) << c.ErrorText();
        sqlite = std::move(a.Value());
        postgres = std::move(b.Value());
        replicated = std::move(c.Value());
        // Each client is built with the certificate file of its own server, so the two must stay
        // paired wherever a request is sent.
        sqliteClient = std::make_unique<HttpsClient>(sqlite->Certificate().certFile);
        postgresClient = std::make_unique<HttpsClient>(postgres->Certificate().certFile);
        replicatedClient = std::make_unique<HttpsClient>(replicated->Certificate().certFile);
    }

    // The exchange on every server; fails unless all answer alike. Returns
    // the SQLite server's answer.
    HttpsResult Both(std::string_view path, const std::string& query, bool randomOrder = false,
                     std::optional<std::string> rownbr = std::nullopt) {
        // The servers are asked one after another, and a difference is reported without ending the
        // test. All three therefore receive the same sequence of writes, which the later
        // comparisons of ids and counters depend on.
        HttpsResult a = Post(*sqliteClient, *sqlite, path, query, rownbr);
        Alike(a, Post(*postgresClient, *postgres, path, query, rownbr), query, randomOrder);
        Alike(a, Post(*replicatedClient, *replicated, path, query, rownbr), query, randomOrder);
        return a;
    }

    static void Alike(const HttpsResult& a, const HttpsResult& b, const std::string& query,
                      bool randomOrder) {
        EXPECT_TRUE(a.transportOk && b.transportOk) << a.transportError << b.transportError;
        EXPECT_EQ(a.status, b.status) << query << "\n" << a.body << "\n" << b.body;
        if (!randomOrder) {
            EXPECT_EQ(a.body, b.body) << query;
        } else {
            // Sorting both lists removes the order and keeps duplicates, so a row dealt twice by
            // one server only still shows as a difference.
            std::vector<std::string> rowsA = RowsOf(a.body), rowsB = RowsOf(b.body);
            std::sort(rowsA.begin(), rowsA.end());
            std::sort(rowsB.begin(), rowsB.end());
            EXPECT_EQ(rowsA, rowsB) << query;
            // RowsOf drops whatever stands outside the objects, so two different refusals would
            // both give an empty list. Comparing the lengths covers part of that remainder.
            EXPECT_EQ(a.body.size(), b.body.size()) << query;
        }
    }

    // Members are destroyed in reverse order: the clients first, then the servers, and last this
    // folder, which holds the SQLite file one of the servers works on.
    TempFolder temp{"fendry-parity"};
    std::unique_ptr<ServerProcess> sqlite, postgres, replicated;
    std::unique_ptr<HttpsClient> sqliteClient, postgresClient, replicatedClient;
};

TEST_F(StoreParity, TheAppsReadsAnswerTheSameBytes) {
    int withCards = 0, asked = 0;
    // The loops make 2 languages x 3 pack lists x 4 gender choices x 2 adult x 4 rounds x 2 soft =
    // 384 games, each asked of three servers.
    for (const std::string language : {"English", "French"}) {
        const std::string text = Template(language);
        ASSERT_FALSE(text.empty()) << language;
        for (const std::vector<int>& packs : {std::vector<int>{0}, {1, 3}, {0, 1, 2, 3, 4}})
            for (int genders = 0; genders < 4; ++genders)
                for (bool adult : {false, true})
                    for (int round = 1; round <= 4; ++round)
                        for (bool soft : {false, true}) {
                            base::ContentGame g;
                            g.packs = packs;
                            // The two low bits of the counter choose the genders: 0 is neither, 1
                            // male, 2 female and 3 both.
                            g.male = genders & 1;
                            g.female = genders & 2;
                            g.adult = adult;
                            g.round = round;
                            g.soft = soft;
                            const HttpsResult r =
                                Both(base::kContentPath, base::FillContentQuery(text, g), true);
                            ++asked;
                            withCards += r.status == 200 && !RowsOf(r.body).empty();
                        }
    }
    // Nearly every game finds cards: these are not empty answers compared.
    EXPECT_GT(withCards, asked * 3 / 4);

    EXPECT_EQ(Both(base::kSoftPath, net::SoftStatement(), false, "1").body, "11");
    // A writer without cards must get an empty list spelled the same way by every store, not an
    // error or a null.
    EXPECT_EQ(Both(base::kContentPath, net::CustomFetchStatement("1234567890123456789", "English")).body,
              "[]");
    // Ordered reads, and the refusals of the policy.
    for (const char* query :
         {"SELECT * FROM Quorbel WHERE language = 'French' AND round = 3 LIMIT 50",
          "SELECT id,question FROM Quorbel WHERE round = 2 ORDER BY question DESC LIMIT 80",
          "SELECT id,good,bad FROM Quorbel WHERE mode = '2' ORDER BY good LIMIT 30",
          "SELECT * FROM sqlite_master", "DROP TABLE Quorbel",
          "SELECT id FROM Quorbel WHERE question = '\xc3'"})
        Both(base::kContentPath, query);
}

TEST_F(StoreParity, TheAppsWritesAnswerTheSameAndLeaveTheSameRows) {
    const std::string writer = "4815162342481516234";
    // The texts hold what has to survive form encoding, SQL quoting and JSON escaping on the way
    // in and out: both kinds of quote, a backslash, a semicolon, a newline and multi-byte
    // characters.
    const std::string texts[] = {"It's \"quoted\", a \\ backslash;\nand a new line",
                                 "Ünïcödé, emoji \xF0\x9F\x8E\x89 and </script>", "ordinary"};
    std::vector<std::string> ids;
    for (const std::string& text : texts) {
        // Both also compares the bodies, so all the servers must hand out the same new id. That is
        // why the ids kept here can be used in later statements to any of them.
        const HttpsResult r = Both(base::kInsertPath, net::InsertCustomStatement(writer, "English", text));
        ASSERT_EQ(r.status, 200) << r.body;
        ids.push_back(r.body);
    }
    // The limit of three counts a writer's cards over all languages: the three stored ones are
    // English, and a French one is still refused.
    EXPECT_EQ(Both(base::kInsertPath, net::InsertCustomStatement(writer, "French", "a fourth")).status, 403);
    EXPECT_EQ(RowsOf(Both(base::kContentPath, net::CustomFetchStatement(writer, "English")).body).size(), 3u);

    const int card = 1;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Both(base::kStatementPostPath, net::LikeStatement(card)).body, "1");
    Both(base::kStatementPostPath, net::DislikeStatement(card));
    // An id that matches no card is answered with 0 and not with an error status.
    EXPECT_EQ(Both(base::kStatementPostPath, net::LikeStatement(-1)).body, "0");
    // Three likes and one dislike give these totals only because the freshly imported card starts
    // with both counters at zero. A test that runs on a used database would have to compare
    // differences instead.
    EXPECT_EQ(Both(base::kContentPath, "SELECT id,good,bad FROM Quorbel WHERE id = 1").body,
              "[{\"id\":1,\"good\":3,\"bad\":1}]");

    const int first = std::stoi(ids[0]), second = std::stoi(ids[1]);
    EXPECT_EQ(Both(base::kStatementPostPath, net::SwitchCustomStatement(first, false, writer)).body, "1");
    EXPECT_EQ(Both(base::kStatementPostPath, net::EditCustomStatement(second, "edited ' again", writer)).body,
              "1");
    EXPECT_EQ(Both(base::kStatementPostPath, net::DeleteCustomStatement(std::stoi(ids[2]), writer)).body,
              "1");
    // The statement carries the writer, so another writer's delete matches nothing, answers 0 and
    // leaves the card for the steps below.
    EXPECT_EQ(Both(base::kStatementPostPath, net::DeleteCustomStatement(first, "someone else")).body, "0");
    // The delete left two of three places taken, so the insert refused with 403 before is accepted
    // now.
    EXPECT_EQ(
        Both(base::kInsertPath, net::InsertCustomStatement(writer, "French", "in the freed place")).status,
        200);
    const HttpsResult list = Both(base::kContentPath, net::EditorListStatement(writer));
    // Three cards stored, one deleted and one added leave three. The card switched off above is
    // among them: it keeps its place and stays in the editor's list.
    EXPECT_EQ(RowsOf(list.body).size(), 3u) << list.body;

    // The card view's reports, of a catalogue card and of a custom card by
    // the row the session keeps beside it: stored once per writer and card.
    TamskChallenge dealtCustom;
    // The id -1 names no stored card, as the like of -1 above shows, so the report's target has to
    // come from customRow.
    dealtCustom.id = -1;
    dealtCustom.mode = -2;
    dealtCustom.customRow = second;
    TamskChallenge dealtPack;
    dealtPack.id = card;
    for (const TamskChallenge& dealt : {dealtPack, dealtCustom}) {
        const auto target = net::ReportTargetOf(dealt);
        ASSERT_TRUE(target);
        EXPECT_EQ(
            Both(base::kStatementPostPath, net::ReportStatement(writer, *target, net::ReportReason::Nonsense))
                .body,
            "1");
        // A second report by the same writer on the same card is refused even though its reason
        // differs: the reason does not make it a new report.
        EXPECT_EQ(
            Both(base::kStatementPostPath, net::ReportStatement(writer, *target, net::ReportReason::Other))
                .status,
            409);
    }
    // A deleted custom card cannot be reported.
    EXPECT_EQ(
        Both(base::kStatementPostPath, net::ReportStatement("another", {net::kCustomTable, std::stoi(ids[2])},
                                                            net::ReportReason::Offensive))
            .status,
        409);
}

}  // namespace
