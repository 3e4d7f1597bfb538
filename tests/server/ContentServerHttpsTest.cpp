// The real contentserver program over HTTPS, spoken to with the app's own
// statement builders and read with the app's own answer readers: every
// exchange the app has gets the answer it relies on, typed values come back
// unchanged, refused statements leave the database as it was, and requests
// that are not a form post to an endpoint get 404, 405 or 413.
#include "app/data/JsonHelper.h"
#include "app/data/Player.h"
#include "app/net/Answers.h"
#include "app/net/ContentQuery.h"
#include "app/net/Statements.h"
#include "common/ServerProcess.h"
#include "server/HttpTestSupport.h"
#include "server/catalog/Catalog.h"
#include "server/catalog/Coverage.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace {

using ChallengeClass::TamskChallenge;
using CustomChallengeClass::CustomChallenge;
using httptest::FormEncode;
using httptest::HttpsClient;
using httptest::HttpsResult;

// The macro is expected from the build, so the tests find the catalogue and the localization file
// in the source tree whatever directory they are run from.
const std::filesystem::path kSource = FENDRY_SOURCE_DIR;
// Writer ids go to the statement builders as text. This one has 19 digits, more than a double
// holds exactly.
constexpr const char* kWriter = "1234567890123456789";
// This id is above 9223372036854775807, the largest signed 64-bit number, so a step that turned
// writer ids into such integers would break the exchanges made for it.
constexpr const char* kOther = "9876543210987654321";

constexpr const char* kContentPath = "/Welbo/getcontentjson.php";
constexpr const char* kPostPath = "/Haldo/querypost.php";
constexpr const char* kInsertPath = "/Haldo/insertpostgetid.php";
constexpr const char* kSoftPath = "/Yarro/getcategorycontentpost.php";

// Reads the app's own query template, so the test follows the shipped text rather than a copy.
// Parsing runs with exceptions off: a file that is absent or not JSON gives a value that is no
// object, and the result is then an empty string, which the caller has to check.
std::string EnglishTemplate() {
    std::ifstream in(kSource / "assets/localization/English.json");
    // "Settings/query" is one flat key with a slash in it, not a path into nested objects.
    const auto terms = nlohmann::json::parse(in, nullptr, false);
    return terms.is_object() && terms.contains("Settings/query") ? terms["Settings/query"].get<std::string>()
                                                                 : "";
}

// A server on a new database holding the shipped catalogue, on both stores.
class ContentServerHttps : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    // Each test starts with a new store and a new server process, so ids, counters and the soft
    // switch never carry over. The store comes first because its argument tells the server which
    // database to open. If a fatal check fails here, GoogleTest does not run the test body.
    void SetUp() override {
        TESTSTORE_MAKE(store, GetParam(), folder.Path());
        ServerProcessOptions options;
        options.database = store->Argument();
        options.catalogueFiles = {kSource / "content/cards/English.tsv"};
        auto started = ServerProcess::Start(options);
        // The start must be checked before its value is moved out on the next line.
        ASSERT_TRUE(started.Ok()) << started.ErrorText();
        server = std::move(started.Value());
        // The client is built from the certificate file of the running server, so it cannot be
        // made before the start has succeeded.
        client = std::make_unique<HttpsClient>(server->Certificate().certFile);
    }

    // Posts the form the app sends: "query", then "rownbr" for the soft fetch.
    HttpsResult Post(const std::string& path, const std::string& statement, HttpsClient* with = nullptr) {
        // The statement must be form-encoded: a raw plus sign would be read as a space and a raw
        // ampersand would end the field. The path is a std::string, so the comparison with
        // kSoftPath is by content, not by address.
        std::string form = "query=" + FormEncode(statement) + (path == kSoftPath ? "&rownbr=1" : "");
        HttpsResult result = (with ? *with : *client).PostForm(server->BaseUrl() + path, form);
        EXPECT_TRUE(result.transportOk) << statement << ": " << result.transportError;
        return result;
    }

    // Stores a card through the insert endpoint and gives back its id. It uses EXPECT, as ASSERT
    // cannot stand in a function that returns a value, so after a failure the caller goes on with
    // -1.
    int Insert(const std::string& writer, const std::string& content) {
        HttpsResult result = Post(kInsertPath, net::InsertCustomStatement(writer, "English", content));
        EXPECT_EQ(result.status, 200) << result.body;
        std::optional<int> id = net::ReadIdAnswer(result.body);
        EXPECT_TRUE(id.has_value()) << "not an id: " << result.body;
        return id.value_or(-1);
    }

    // Fetches custom cards over the content endpoint and reads them with the app's reader. An
    // unreadable body gives an empty list, but the failed check above it is already recorded, so a
    // caller that expects no cards does not pass by mistake.
    std::vector<CustomChallenge> Customs(const std::string& statement) {
        HttpsResult result = Post(kContentPath, statement);
        EXPECT_EQ(result.status, 200) << result.body;
        auto read = JsonHelper::getJsonArray<CustomChallenge>(result.body);
        EXPECT_TRUE(read.Ok()) << result.body;
        return read.Ok() ? read.Value() : std::vector<CustomChallenge>{};
    }

    // Asks the store directly and not the server, so the counts are what was really written. The
    // text is one line with bars between the columns: two likes, one dislike and one skip read
    // "2|1|1" and a line end.
    std::string Counters(int cardId) {
        return store->Query("SELECT good, bad, skipped FROM Quorbel WHERE id = " + std::to_string(cardId));
    }

    // Sets the soft switch as an operator does, by running the program's "soft" command on the
    // database while the server is up. A failed check leaves only this function, and the test that
    // called it goes on.
    void SetSoft(const char* state) {
        std::string output;
        ASSERT_EQ(RunProgram({(ProjectBinDir() / "contentserver").string(), "soft", "--db",
                              server->DatabaseArgument(), "--app", "Fendry2020", "--version", "1.3",
                              "--platform", "1", state},
                             output),
                  0)
            << output;
    }

    // Members are destroyed in reverse order: the client first, then the server, then the store,
    // and the folder last. Keep the folder on top, since the store is created inside it.
    TempFolder folder;
    std::unique_ptr<teststore::TestStore> store;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<HttpsClient> client;
};

// Every TEST_P of this suite runs once for each store kind, and KindName puts the kind into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ContentServerHttps, teststore::kBothStores, teststore::KindName);

// One writer's life with the editor and a game, in order, on one database.
TEST_P(ContentServerHttps, EveryExchangeOfTheAppGetsTheAnswerItReliesOn) {
    const std::string w = kWriter;
    const int first = Insert(w, "has ever eaten a cold chip");
    const int second = Insert(w, "has ever sung in the shower");
    const int others = Insert(kOther, "is somebody else's card");
    // Ids must grow with each insert, because the lists compared below expect the older card
    // first.
    EXPECT_LT(first, second);
    EXPECT_LT(second, others);

    // The custom fetch selects no language; the editor list selects every column.
    EXPECT_EQ(Customs(net::CustomFetchStatement(w, "English")),
              (std::vector<CustomChallenge>{{first, "has ever eaten a cold chip", "", 1},
                                            {second, "has ever sung in the shower", "", 1}}));
    // Both of this writer's cards were inserted as English, so the same fetch for another language
    // has to come back empty and not as an error.
    EXPECT_TRUE(Customs(net::CustomFetchStatement(w, "French")).empty());
    EXPECT_EQ(Customs(net::EditorListStatement(w)).size(), 2u);

    // One write and the exact body it must get: the number of changed rows as text.
    struct Write {
        const char* name;
        std::string statement;
        const char* changedRows;
    };
    // The entries run in this order on the same rows: the first card is switched off, the second
    // is edited and then deleted. The two writes to the other writer's card carry this writer's
    // id, so they match no row and get 200 with "0", not an error.
    const Write writes[] = {
        {"switch off", net::SwitchCustomStatement(first, false, w), "1"},
        {"edit", net::EditCustomStatement(second, "has ever sung on a stage", w), "1"},
        {"edit of somebody else's card", net::EditCustomStatement(others, "mine now", w), "0"},
        {"delete of somebody else's card", net::DeleteCustomStatement(others, w), "0"},
        {"delete", net::DeleteCustomStatement(second, w), "1"},
    };
    for (const Write& write : writes) {
        HttpsResult result = Post(kPostPath, write.statement);
        EXPECT_EQ(result.status, 200) << write.name << ": " << result.body;
        EXPECT_EQ(result.body, write.changedRows) << write.name;
    }
    // What is left shows the sum of the writes: the second card is gone, and the first is still
    // listed for the editor although it is switched off.
    EXPECT_EQ(Customs(net::EditorListStatement(w)),
              (std::vector<CustomChallenge>{{first, "has ever eaten a cold chip", "English", 0}}));
    EXPECT_EQ(Customs(net::EditorListStatement(kOther)),
              (std::vector<CustomChallenge>{{others, "is somebody else's card", "English", 1}}));

    // Likes, dislikes and skips of a pack card count; those of a custom card in a game (id -1) change
    // nothing.
    const int card = std::stoi(store->Query("SELECT min(id) FROM Quorbel"));
    // Taken after the card writes above, so the comparison below covers only the like and the
    // dislike of id -1.
    const std::string before = store->Snapshot();
    EXPECT_EQ(Post(kPostPath, net::LikeStatement(-1)).body, "0");
    EXPECT_EQ(Post(kPostPath, net::DislikeStatement(-1)).body, "0");
    EXPECT_EQ(store->Snapshot(), before);
    EXPECT_EQ(Counters(card), "0|0|0\n");
    EXPECT_EQ(Post(kPostPath, net::LikeStatement(card)).body, "1");
    EXPECT_EQ(Post(kPostPath, net::LikeStatement(card)).body, "1");
    EXPECT_EQ(Post(kPostPath, net::DislikeStatement(card)).body, "1");
    EXPECT_EQ(Post(kPostPath, net::SkipStatement(card)).body, "1");
    // Two likes, one dislike and one skip were posted, so a counter that was set instead of
    // raised, or the wrong column, would show here.
    EXPECT_EQ(Counters(card), "2|1|1\n");

    // The soft fetch: off while the operator has set nothing, on exactly while switched on.
    const std::pair<const char*, bool> softSteps[] = {{nullptr, false}, {"on", true}, {"off", false}};
    for (auto [state, on] : softSteps) {
        // A null state leaves the switch as the new database has it, which is how the first step
        // tests the unset case.
        if (state) SetSoft(state);
        HttpsResult result = Post(kSoftPath, net::SoftStatement());
        EXPECT_EQ(result.status, 200) << result.body;
        // A null pointer must not be streamed as text, so the message names that step "unset".
        EXPECT_EQ(net::ReadSoftAnswer(result.body), on) << (state ? state : "unset") << ": " << result.body;
    }
}

// One game setting to ask cards for. The test fills it by position, so the order of the members
// has to match the braces in its push_back.
struct Game {
    std::vector<int> packs;
    std::vector<std::shared_ptr<PlayerClass::Player>> players;
    bool adult = false;
    int contentRound = 1;
    bool soft = false;
};

// What the query must answer, by the one filter the validator holds it to.
bool Admits(const Game& game, const server::catalog::Card& card) {
    // Only whether a gender occurs matters, not how often. A player with an empty gender sets
    // neither flag, so a group of such players asks with both false.
    bool male = false, female = false;
    for (const auto& player : game.players) {
        male = male || player->gender == "male";
        female = female || player->gender == "female";
    }
    return server::catalog::GameGets({game.packs, male, female, game.adult, game.contentRound, game.soft},
                                     card);
}

// Every pack set, gender mix, age, content round and soft value the app can
// ask for, filled by the app's builder, over four kept-alive connections.
TEST_P(ContentServerHttps, TheContentQueryAnswersEveryGameExactlyItsCards) {
    const std::string templateText = EnglishTemplate();
    // A file that could not be read gives an empty template, and without this stop every game
    // would fail with a less telling message.
    ASSERT_NE(templateText.find("{mode}"), std::string::npos) << "no English content query template";
    std::vector<server::catalog::Problem> problems;
    const auto catalogue =
        server::catalog::ReadCatalogFile(kSource / "content/cards/English.tsv", problems).cards;
    // The message is built only when the check fails, so problems[0] is not touched while the list
    // is empty.
    ASSERT_TRUE(problems.empty()) << problems[0].Text();
    std::map<int, const server::catalog::Card*> byId;
    // The map points into the catalogue vector, which is const and lives to the end of the test,
    // so the pointers stay valid while the threads use them.
    for (const auto& card : catalogue) byId[static_cast<int>(card.id)] = &card;

    // The four groups below give each combination of the two flags in Admits: neither, male only,
    // female only and both.
    auto player = [](const char* gender) { return std::make_shared<PlayerClass::Player>("p", gender, 0); };
    const std::vector<std::vector<std::shared_ptr<PlayerClass::Player>>> groups = {
        {player(""), player("")},
        {player("male"), player("")},
        {player("female"), player("")},
        {player("female"), player("male"), player("")},
    };
    // The content round comes from a round table: the app's tables map game
    // rounds 1 to 5 onto content rounds 1 to 4.
    const std::array<int, 6> roundTable{0, 1, 2, 3, 4, 4};
    // 31 pack sets, 4 groups, 2 ages, 4 rounds and 2 soft values make 31 * 4 * 2 * 4 * 2 = 1984
    // games.
    std::vector<Game> games;
    // Each bit of the number stands for one of the packs 0 to 4: 5 is binary 101 and gives packs 0
    // and 2. Counting starts at 1 to leave out the empty set and ends at 31, all five packs.
    for (int set = 1; set < 32; ++set) {
        std::vector<int> packs;
        for (int pack = 0; pack < 5; ++pack)
            if (set & (1 << pack)) packs.push_back(pack);
        for (const auto& group : groups)
            for (bool adult : {false, true})
                for (int round = 1; round <= 4; ++round)
                    for (bool soft : {false, true}) games.push_back({packs, group, adult, round, soft});
    }

    constexpr std::size_t kClients = 4;
    // Sized before the threads start and never resized after, so each thread can append to its own
    // list without a lock. The failures are reported from the main thread after the join.
    std::vector<std::vector<std::string>> failures(kClients);
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and must outlive the threads, which the join below ensures.
        threads.emplace_back([&, c] {
            HttpsClient own(server->Certificate().certFile);
            // The games are dealt out in turn: client 1 takes games 1, 5, 9 and so on, 496 of the
            // 1984 for each client.
            for (std::size_t g = c; g < games.size(); g += kClients) {
                const Game& game = games[g];
                // The table maps rounds 1 to 4 onto themselves, so the number handed to the
                // builder is also the content round that Admits checks.
                const std::string statement =
                    net::FillContentQuery({templateText, game.packs, game.players, game.adult, roundTable,
                                           game.contentRound, game.soft});
                HttpsResult result =
                    own.PostForm(server->BaseUrl() + kContentPath, "query=" + FormEncode(statement));
                auto cards = JsonHelper::getJsonArray<TamskChallenge>(result.body);
                std::size_t expected = 0;
                // Admits gives a bool, which adds 1 for each card the game should get.
                for (const auto& card : catalogue) expected += Admits(game, card);
                std::set<int> ids;
                bool allAdmitted = cards.Ok();
                for (const TamskChallenge& got : cards.Ok() ? cards.Value() : std::vector<TamskChallenge>{}) {
                    ids.insert(got.id);
                    // The id is looked up with count first, because operator[] would insert a null
                    // entry for an id that is not in the catalogue.
                    const auto* card = byId.count(got.id) ? byId[got.id] : nullptr;
                    allAdmitted = allAdmitted && card && Admits(game, *card) &&
                                  got.question == card->statement && got.mode == card->pack &&
                                  got.soft == card->soft && got.minplayer == card->minplayer;
                }
                // No order is checked. If each card is admitted, no id comes twice and the number
                // of ids equals the number of admitted cards, the answer is exactly the expected
                // set. The test of allAdmitted has to stand before cards.Value(), since it is
                // false when the body could not be read.
                if (result.status != 200 || !allAdmitted || ids.size() != expected ||
                    cards.Value().size() != ids.size()) {
                    failures[c].push_back(statement + " -> " + std::to_string(result.status) + " " +
                                          result.body.substr(0, 200));
                }
            }
        });
    }
    // The lists of failures may be read only after every thread has ended.
    for (std::thread& thread : threads) thread.join();
    std::size_t failed = 0;
    for (const auto& list : failures) {
        failed += list.size();
        for (const std::string& failure : list) ADD_FAILURE() << failure;
    }
    EXPECT_EQ(failed, 0u) << "of " << games.size() << " games";
}

TEST_P(ContentServerHttps, TypedValuesComeBackExactlyAsTyped) {
    // Each value holds something that means more than itself in SQL, in a form body or in JSON:
    // quotes, backslashes, comment marks, line ends, ampersands. The last one has UTF-8 sequences
    // of two and four bytes.
    const std::string values[] = {
        "it's",
        "'",
        "ends in a backslash\\",
        "\\' OR '1'='1",
        "a, b), (c",
        "semi; colon; DROP TABLE Quorbel; --",
        "line\nbreak\r\nand another",
        "SELECT * FROM QuorbelFromUser UNION SELECT 1 /* */ #",
        "100% & query=x+y",
        "caf\xC3\xA9 \xF0\x9F\x8E\x89",
    };
    // Reads the card back by its id through the editor list. A missing card gives a text that
    // names the id and equals none of the values, so the comparison fails with a clear message.
    auto stored = [&](int id) {
        for (const CustomChallenge& card : Customs(net::EditorListStatement(kWriter)))
            if (card.id == id) return card.content;
        return std::string("<no card ") + std::to_string(id) + ">";
    };
    for (const std::string& value : values) {
        const int id = Insert(kWriter, value);
        EXPECT_EQ(stored(id), value) << "after insert";
        // The doubled value puts the difficult characters in the middle as well as at the ends: a
        // lone quote becomes two quotes with a space between them.
        const std::string edited = value + " " + value;
        EXPECT_EQ(Post(kPostPath, net::EditCustomStatement(id, edited, kWriter)).body, "1") << value;
        EXPECT_EQ(stored(id), edited) << "after edit";
    }
    // One card for each value: the edits changed rows and added none, and no typed text removed
    // any.
    EXPECT_EQ(Customs(net::EditorListStatement(kWriter)).size(), std::size(values));
}

TEST_P(ContentServerHttps, RefusedStatementsAre400AndChangeNothing) {
    const std::string w = kWriter;
    const int mine = Insert(w, "mine");
    const std::string id = std::to_string(mine);
    // Switched on before the snapshot, so that a statement setting soft to 0 would show as a
    // change if it were run.
    SetSoft("on");
    const std::string stolen = (server->Folder() / "stolen.db").string();
    struct Case {
        const char* name;
        const char* path;
        std::string statement;
    };
    const Case cases[] = {
        {"stacked after a like", kPostPath, net::LikeStatement(1) + "; DROP TABLE Quorbel"},
        {"stacked after an insert", kInsertPath,
         net::InsertCustomStatement(w, "English", "x") + " DELETE FROM QuorbelFromUser"},
        {"owner condition commented out", kPostPath,
         "DELETE FROM QuorbelFromUser where id = " + id + " -- AND `user` = '" + w + "'"},
        {"owner condition in a block comment", kPostPath,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = " + id + " /* AND `user` = '" + w + "' */"},
        {"quote closed early, rest commented", kContentPath,
         "SELECT * FROM QuorbelFromUser WHERE user='" + w + "' OR 1=1 --'"},
        {"UNION", kContentPath,
         "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
         "UNION "
         "SELECT content,user,language,id,ison,ison,ison,ison FROM QuorbelFromUser"},
        {"subselect", kContentPath, "SELECT id FROM Quorbel WHERE id IN (SELECT id FROM QuorbelFromUser)"},
        {"other table", kContentPath, "SELECT * FROM sqlite_master"},
        {"soft table on the content endpoint", kContentPath,
         "SELECT soft FROM Soft_manager WHERE platform = 1"},
        {"DROP", kPostPath, "DROP TABLE QuorbelFromUser"},
        {"PRAGMA", kPostPath, "PRAGMA writable_schema = 1"},
        {"ATTACH", kPostPath, "ATTACH DATABASE '" + stolen + "' AS stolen"},
        {"custom cards without the user condition", kContentPath, "SELECT * FROM QuorbelFromUser"},
        {"custom cards by language only", kContentPath,
         "SELECT * FROM QuorbelFromUser WHERE language = 'English'"},
        {"user condition not at the top", kContentPath,
         "SELECT * FROM QuorbelFromUser WHERE user='" + w + "' OR id > 0"},
        {"update without the owner condition", kPostPath,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = " + id},
        {"delete without the owner condition", kPostPath, "DELETE FROM QuorbelFromUser where id = " + id},
        {"update of every row of a writer", kPostPath,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE `user` = '" + w + "'"},
        {"counter set outright", kPostPath, "UPDATE Quorbel SET good = 1000"},
        {"counter set outright on one card", kPostPath, "UPDATE Quorbel SET good = 1000 WHERE id=1"},
        {"soft switch written", kPostPath, "UPDATE Soft_manager SET soft = 0 WHERE platform = 1"},
        {"a like on the content endpoint", kContentPath, net::LikeStatement(1)},
        {"a select on the statement post", kPostPath, net::EditorListStatement(w)},
        {"an insert on the statement post", kPostPath, net::InsertCustomStatement(w, "English", "x")},
        {"a delete on the card insert", kInsertPath, net::DeleteCustomStatement(mine, w)},
        {"a card select on the soft endpoint", kSoftPath, "SELECT question FROM Quorbel"},
    };
    // One snapshot covers all cases. It has to come after the insert and the soft switch above,
    // which are changes the test makes itself.
    const std::string before = store->Snapshot();
    // Counts the refusal lines in the server's standard error so far. The log keeps growing, so
    // each case compares with the count taken just before its own request.
    auto refusalsLogged = [&] {
        const std::string errors = server->Errors();
        std::size_t count = 0;
        const std::string line = "gateway: refused";
        for (std::size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1))
            ++count;
        return count;
    };
    for (const Case& c : cases) {
        const std::size_t logged = refusalsLogged();
        HttpsResult result = Post(c.path, c.statement);
        EXPECT_EQ(result.status, 400) << c.name << ": " << result.body;
        // With position 0, rfind looks at the start of the text only, so this is a test for the
        // prefix.
        EXPECT_EQ(result.body.rfind("refused: ", 0), 0u) << c.name << ": " << result.body;
        EXPECT_LT(result.body.size(), 200u) << c.name;
        EXPECT_NE(result.headers.find("text/plain"), std::string::npos) << c.name;
        // Standard error is written by a thread of its own: the line trails the answer a little.
        for (int i = 0; i < 1000 && refusalsLogged() < logged + 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The loop above waits at most 1000 * 5 ms, about five seconds. Equality then fails for a
        // missing line as well as for a refusal logged twice.
        EXPECT_EQ(refusalsLogged(), logged + 1) << "not logged: " << c.name;
    }
    EXPECT_EQ(store->Snapshot(), before);
    // SQLite's ATTACH can create a file that does not exist yet, so a file here would mean the
    // statement was run.
    EXPECT_FALSE(std::filesystem::exists(stolen));
    if (!store->Postgres()) {
        EXPECT_EQ(store->Query("PRAGMA integrity_check"), "ok\n");
    }
}

TEST_P(ContentServerHttps, WhatIsNotAFormPostToAnEndpointIsRefused) {
    struct Case {
        const char* name;
        std::string path;
        std::string method;
        std::string body;
        long status;
    };
    // The last body has 6 bytes of "query=" and 65536 - 5 = 65531 bytes of filler, together 65537,
    // one more than 64 KiB. A change to the field name would need a new filler length.
    const Case cases[] = {
        {"unknown path", "/Welbo/other.php", "POST", "query=x", 404},
        {"an endpoint's path in another folder", "/Haldo/getcontentjson.php", "POST", "query=x", 404},
        {"GET", kContentPath, "GET", "", 405},
        {"DELETE", kPostPath, "DELETE", "", 405},
        {"a form one byte over 64 KiB", kInsertPath, "POST", "query=" + std::string(64 * 1024 - 5, 'x'), 413},
    };
    for (const Case& c : cases) {
        // Each case has a client of its own, so what a refusal does to its connection cannot
        // affect the next case.
        HttpsClient fresh(server->Certificate().certFile);
        HttpsResult result =
            fresh.Send(server->BaseUrl() + c.path, c.body, "application/x-www-form-urlencoded", c.method);
        ASSERT_TRUE(result.transportOk) << c.name << ": " << result.transportError;
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.body;
        // HTTP requires a 405 answer to name the allowed methods in an Allow header.
        if (c.status == 405) {
            EXPECT_NE(result.headers.find("Allow: POST"), std::string::npos) << c.name;
        }
    }
    // Plain HTTP is not served unless asked for.
    EXPECT_EQ(server->Output().find("listening on http://"), std::string::npos) << server->Output();
}

}  // namespace
