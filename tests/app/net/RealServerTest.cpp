// The app's exchanges against the real content server on loopback: the
// server runs on a temporary database imported from a small catalogue written
// here, with a test certificate, and the app talks to it through the same
// awaitable exchanges, builders and soft switch that the game uses. What the
// server stored is read back from its database file, not from the app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "NetEngine.h"
#include "app/data/GameData.h"
#include "app/net/ContentQuery.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/task/Task.h"

namespace {

using ChallengeClass::TamskChallenge;
using CustomChallengeClass::CustomChallenge;
using ::testing::UnorderedElementsAreArray;

// The catalogue the server imports: every card that one query selects has
// neighbours that differ from it in one column only, so a clause that the
// server reads differently from the app shows up as a card too many or too few.
struct FixtureCard {
    int id;
    // Compared with the record's mode field; see AsRecord.
    int pack;
    int round;
    // "A" is for adult play only, "T" for teen play only, and "B" fits both.
    const char* age;
    // "M" needs a man in the group, "W" a woman, and "B" neither.
    const char* gender;
    // Cards marked soft also appear when soft mode is off; soft mode drops the unmarked ones, as
    // the first two query cases expect.
    bool soft;
    const char* statement;
};

// Round here is the content round, not the round being played. Card 107 is also the one that the
// like test counts on, so its id must stay in the catalogue.
const FixtureCard kEnglishCards[] = {
    {101, 2, 2, "T", "B", false, "teen card of pack 2"},
    {102, 2, 2, "B", "B", true, "card for every age, soft"},
    {103, 2, 2, "A", "B", false, "adult card"},
    {104, 2, 2, "T", "M", false, "card for groups with a man"},
    {105, 2, 2, "T", "W", true, "card for groups with a woman, soft"},
    {106, 2, 2, "B", "M", true, "card for groups with a man, soft"},
    {107, 0, 2, "B", "B", false, "card of pack 0"},
    {108, 0, 2, "A", "W", true, "adult card of pack 0 for groups with a woman"},
    {109, 1, 2, "B", "B", true, "card of a pack nobody chose"},
    {110, 2, 1, "B", "B", true, "card of content round 1"},
    {111, 2, 4, "T", "B", true, "card of content round 4"},
    {112, 2, 2, "A", "W", true, "adult soft card for groups with a woman"},
};
// Matches every condition of the English queries but the language.
const FixtureCard kFrenchCards[] = {{200001, 2, 2, "B", "B", true, "carte pour tous"}};

// The query cases play with one or two players, fewer than this, and still expect cards: the
// number is checked as a value that travels with the card, not as a filter.
constexpr int kMinPlayers = 3;

// Turns a catalogue row into the record the app should parse from the server's answer, so a test
// can compare whole cards. Two names change on the way: statement becomes question and pack
// becomes mode.
TamskChallenge AsRecord(const FixtureCard& card) {
    return {.question = card.statement,
            .gender = card.gender,
            .age = card.age,
            .id = card.id,
            .round = card.round,
            .minplayer = kMinPlayers,
            .mode = card.pack,
            .soft = card.soft};
}

// The array is taken by reference so that its length N is deduced, which lets one function write
// both the twelve English cards and the single French one. Columns are separated by tabs and rows
// by line breaks, so a statement must contain neither. The stream closes on return, and the file
// is complete before the server is started on it.
template <size_t N>
void WriteCatalogue(const std::filesystem::path& file, const FixtureCard (&cards)[N]) {
    std::ofstream out(file);
    out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
    for (const auto& c : cards) {
        out << c.id << '\t' << c.pack << '\t' << c.round << '\t' << c.age << '\t' << c.gender << '\t'
            << (c.soft ? 1 : 0) << '\t' << kMinPlayers << '\t' << c.statement << '\n';
    }
}

// Reads one value from the server's database, as the server stored it.
class Database {
public:
    explicit Database(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) db = nullptr;
        // The server is another process writing to the same file: a read that meets its lock waits
        // up to ten seconds instead of failing at once.
        if (db) sqlite3_busy_timeout(db, 10000);
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The first column of the first row of sql with ?1 bound to id; none when
    // there is no such row.
    std::optional<std::string> Value(const char* sql, int id) const {
        sqlite3_stmt* statement = nullptr;
        // A query that does not compile gives none as well, so a wrong column name shows up as a
        // failed comparison in the test.
        if (!db || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
        // SQLite numbers parameters from 1, but the result columns read below from 0.
        sqlite3_bind_int(statement, 1, id);
        std::optional<std::string> value;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The text is copied with its byte length, so a zero byte would not cut it short, and
            // before the finalize below, which ends the life of SQLite's pointer.
            value = std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db = nullptr;
};

// The exchange is a by-value parameter so that it lives in the coroutine's frame while the task is
// suspended. The result goes through a reference, so the caller's variable has to exist for as
// long as the task runs.
template <typename Value>
engine::Task Store(net::ExchangeAwaiter<Value> exchange, std::optional<Value>& out) {
    out = co_await exchange;
}

// Runs one exchange in a task, as a screen would, and steps frames until it
// has ended.
template <typename Value>
Value Await(NetEngine& app, net::ExchangeAwaiter<Value> exchange) {
    // Empty means not ended yet. A plain Value could not tell that apart from an exchange that
    // ended with a default value, such as an unanswered insert.
    std::optional<Value> out;
    app.Get().StartDetached(Store(std::move(exchange), out));
    EXPECT_TRUE(app.StepUntil([&] { return out.has_value(); })) << "the exchange never ended";
    // When the cap was reached the expectation above has already failed the test; the default
    // value only lets the caller go on. ASSERT_TRUE is not possible here, since it returns without
    // a value.
    return out.value_or(Value{});
}

// The index is the round being played and the value is the content round whose cards it uses. The
// tables differ at index 1 only: round 1 plays content round 1 with roundA and content round 2
// with roundB. Index 5 gives 4 in both.
constexpr std::array<int, 6> roundA{0, 1, 2, 3, 3, 4};
constexpr std::array<int, 6> roundB{0, 2, 2, 3, 3, 4};

class RealServer : public ServerSuite<RealServer> {
public:
    // Runs once for the suite, so the tests share one server and one database and see each other's
    // rows. That is why each test that inserts cards uses writer ids of its own, and why the like
    // test compares with the counters it read first.
    static void SetUpTestSuite() {
        const TempFolder folder("fendry-net");
        const auto& catalogue = folder.Path();
        WriteCatalogue(catalogue / "English.tsv", kEnglishCards);
        WriteCatalogue(catalogue / "French.tsv", kFrenchCards);
        ServerProcessOptions options;
        options.catalogueFiles = {catalogue / "English.tsv", catalogue / "French.tsv"};
        StartServer(std::move(options));
    }

protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, and the port and
        // certificate below need a running server.
        ASSERT_TRUE(ServerUp());
        // The host as the run command configures it.
        app.emplace(NetEngine::Options{.host = "localhost:" + std::to_string(server->Port()),
                                       .caFile = server->Certificate().certFile});
        // The language takes part in both fetches: FetchCustom passes its name on, and the content
        // query must leave out French card 200001, which fits in its other columns.
        ASSERT_TRUE(app->Get().GetLocalization().SetLanguage("English"));
    }

    // Expects only that the server answered. The id may still be empty, so callers check it before
    // they dereference it.
    std::optional<int> Insert(const std::string& writer, const std::string& language,
                              const std::string& text) {
        const auto answer = Await(*app, net::InsertCard(net::ContentServer(app->Get()),
                                                        net::InsertCustomStatement(writer, language, text)));
        EXPECT_TRUE(answer.answered) << text;
        return answer.id;
    }

    // Fetches in the engine's current language. The list is handed over by reference and is filled
    // by the time Await returns. A writer without cards still counts as Filled, with an empty
    // list.
    std::vector<CustomChallenge> FetchCustom(const std::string& writer) {
        std::vector<CustomChallenge> list;
        const auto outcome = Await(
            *app, net::FetchCustomCards(
                      net::ContentServer(app->Get()),
                      net::CustomFetchStatement(writer, app->Get().GetLocalization().LanguageName()), list));
        EXPECT_EQ(outcome, net::FetchOutcome::Filled);
        return list;
    }

    // Optional because a NetEngine cannot be built until the server's port is known, nor assigned
    // later. Each test gets a new one, while the server stays.
    std::optional<NetEngine> app;
};

TEST_F(RealServer, AFilledContentQueryReturnsTheMatchingCardsInTheServersOrder) {
    struct Case {
        const char* name;
        std::vector<int> packs;
        std::vector<const char*> genders;
        bool adult;
        bool soft;
        std::array<int, 6> table;
        // Index into table; the content round it leads to is what the query selects.
        int round;
        std::vector<int> ids;
    };
    // In the first case roundB[1] is 2, so cards 110 and 111 drop out by content round, 109 by
    // pack, 103, 108 and 112 as adult cards, and 105 because no woman plays. In the second, adult
    // soft play for a woman in pack 2 keeps 102 and 112: 105 is a teen card, 106 needs a man, and
    // 108 is of pack 0. In the third roundA[5] is 4, which only card 111 has.
    const Case cases[] = {
        {"teen, a man and a player without gender, round 1 of the day's first game",
         {2, 0},
         {"male", ""},
         false,
         false,
         roundB,
         1,
         {101, 102, 104, 106, 107}},
        {"adult, a woman, soft mode, pack 2 only", {2}, {"female"}, true, true, roundB, 2, {102, 112}},
        {"round 5 of a later game plays content round 4", {2}, {""}, false, false, roundA, 5, {111}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::PlayerList players;
        for (const char* gender : c.genders)
            players.push_back(std::make_shared<PlayerClass::Player>("p", gender, 0));
        // Genders, adult mode and soft mode are not arguments of InitQueryString, so they have to
        // be in GameData before the statement is built.
        GameData::SetPlayersList(std::move(players));
        GameData::SetAdultIsOn(c.adult);
        GameData::SetSoft(c.soft);
        (void)app->TakeLines();

        std::vector<TamskChallenge> list;
        const std::string statement =
            net::InitQueryString(app->Get().GetLocalization(), "Settings/query", c.packs, c.table, c.round);
        ASSERT_EQ(Await(*app, net::FetchContent(net::ContentServer(app->Get()), statement, list)),
                  net::FetchOutcome::Filled);

        // Whole records are compared, so a field that is parsed wrongly fails even when the right
        // ids arrive.
        std::vector<TamskChallenge> expected;
        for (const auto& card : kEnglishCards) {
            if (std::find(c.ids.begin(), c.ids.end(), card.id) != c.ids.end())
                expected.push_back(AsRecord(card));
        }
        // Order is left out here, since the fixture does not fix it; the part below checks it
        // against what was sent.
        EXPECT_THAT(list, UnorderedElementsAreArray(expected));

        // The order is the one the server sent, read from the body it logged.
        const auto lines = app->TakeLines();
        // The log was emptied before the fetch, so these are the exchange's own two lines: the
        // statement, then the raw body.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], statement);
        std::vector<int> sentOrder;
        for (const auto& row : nlohmann::json::parse(lines[1])) sentOrder.push_back(row.at("id").get<int>());
        std::vector<int> listOrder;
        for (const auto& card : list) listOrder.push_back(card.id);
        EXPECT_EQ(listOrder, sentOrder);
    }
}

TEST_F(RealServer, TheCustomFetchReturnsTheWritersCardsOfOneLanguageOnly) {
    const std::string writer = "1000000000000000001";
    const auto first = Insert(writer, "English", "my first card");
    const auto second = Insert(writer, "English", "my second card");
    ASSERT_TRUE(Insert(writer, "French", "ma carte").has_value());
    ASSERT_TRUE(Insert("1000000000000000002", "English", "another writer's card").has_value());
    // Both ids are dereferenced below.
    ASSERT_TRUE(first && second);

    // The fetch selects no language, so it stays empty; a new card starts on.
    const std::vector<CustomChallenge> expected = {{*first, "my first card", "", 1},
                                                   {*second, "my second card", "", 1}};
    EXPECT_THAT(FetchCustom(writer), UnorderedElementsAreArray(expected));
    // A writer who has inserted nothing.
    EXPECT_TRUE(FetchCustom("1000000000000000003").empty());
}

TEST_F(RealServer, AnInsertReturnsTheIdOfTheNewRow) {
    const auto first = Insert("1000000000000000004", "English", "one");
    const auto second = Insert("1000000000000000004", "English", "two");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Reads the server's file directly, so the ids are proved to name the stored rows and not just
    // to differ.
    const Database db(server->DatabasePath());
    EXPECT_EQ(db.Value("SELECT content FROM QuorbelFromUser WHERE id = ?1", *first), "one");
    EXPECT_EQ(db.Value("SELECT content FROM QuorbelFromUser WHERE id = ?1", *second), "two");
    EXPECT_TRUE(app->Get().GetLog().Contains("New question id = " + std::to_string(*second)));
}

TEST_F(RealServer, ALikeRaisesTheCardsCounterByOneAndADislikeItsOther) {
    const Database db(server->DatabasePath());
    const auto counter = [&](const char* column) {
        // SQL cannot bind a column name, so it is pasted into the text; the id is bound as usual.
        const std::string sql = std::string("SELECT ") + column + " FROM Quorbel WHERE id = ?1";
        // A missing card reads as -1 before and after, so the check for one more would fail rather
        // than pass by chance.
        return std::stoi(db.Value(sql.c_str(), 107).value_or("-1"));
    };
    // Starting values, because the database is shared with the other tests and need not begin at
    // zero.
    const int good = counter("good");
    const int bad = counter("bad");

    Special::SendEventDiv(net::ContentServer(app->Get()), net::LikeStatement(107));
    // The post hands back nothing to wait for, so the test waits until no transfer is in flight.
    // StepUntil looks before its first frame, so this relies on the post counting as in flight as
    // soon as SendEventDiv returns.
    ASSERT_TRUE(app->StepUntilIdle());
    EXPECT_EQ(counter("good"), good + 1);
    EXPECT_EQ(counter("bad"), bad);

    Special::SendEventDiv(net::ContentServer(app->Get()), net::DislikeStatement(107));
    ASSERT_TRUE(app->StepUntilIdle());
    EXPECT_EQ(counter("good"), good + 1);
    EXPECT_EQ(counter("bad"), bad + 1);
}

TEST_F(RealServer, TheSoftSwitchSetByTheOperatorTurnsSoftModeOnThenOff) {
    app->WriteLayout("SoftSwitch", R"({"name": "Canvas", "components": [{"type": "GetSoftFromServer"}]})");
    // Loads the switch's scene and returns the lines it logged once it decided.
    const auto loadSwitch = [&] {
        (void)app->TakeLines();
        EXPECT_TRUE(app->Get().GetScenes().Load("SoftSwitch").Ok());
        std::vector<std::string> lines;
        // TakeLines hands out each line once, and the answer and the decision may be logged in
        // different frames, so the lines are collected across frames until the decision is the
        // last one.
        EXPECT_TRUE(app->StepUntil([&] {
            for (auto& line : app->TakeLines()) lines.push_back(std::move(line));
            return !lines.empty() && lines.back().starts_with("Is s : ");
        }));
        return lines;
    };
    // Changes the switch with the server's own command line program, on the database that the
    // running server is using. The lambda returns nothing, which ASSERT_EQ needs; a failure leaves
    // the lambda but not the test.
    const auto operatorSets = [&](const char* state) {
        std::string output;
        const int code = RunProgram(
            {(ProjectBinDir() / "contentserver").string(), "soft", "--db", server->DatabasePath().string(),
             "--app", "Fendry2020", "--version", "1.3", "--platform", "1", state},
            output);
        ASSERT_EQ(code, 0) << output;
    };

    operatorSets("on");
    // The raw answer is logged first, then what the switch made of it.
    EXPECT_EQ(loadSwitch(), (std::vector<std::string>{"11", "Is s : True"}));
    EXPECT_TRUE(GameData::Soft());

    operatorSets("off");
    const auto lines = loadSwitch();
    ASSERT_EQ(lines.size(), 2u);
    // Only "11" means on, so the test pins that the answer is something else, not which text it
    // is.
    EXPECT_NE(lines[0], "11");
    EXPECT_EQ(lines[1], "Is s : False");
    EXPECT_FALSE(GameData::Soft());
}

// Characters that a form encoder, a quoting layer or an escaping SQL dialect
// would change: the insert builder's literal and the update builder's literal
// (sent by the statement post) both reach the database unchanged.
TEST_F(RealServer, AwkwardTextReachesTheServerUnchanged) {
    const std::string writer = "1000000000000000005";
    // The bytes C3 A9 are é in UTF-8. The final backslash matters most: where backslash escapes,
    // it would swallow the quote that closes the literal.
    const std::string written =
        "a & b = c + 100% \xC3\xA9t\xC3\xA9 \"double\" it's 'single' C:\\dir\\file\nline two\r\nends in \\";
    const auto id = Insert(writer, "English", written);
    ASSERT_TRUE(id.has_value());
    auto cards = FetchCustom(writer);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].content, written);

    // Begins with a quote, which ends the literal early unless the builder doubles it; the rest
    // would then run as SQL.
    const std::string edited = "'; DROP TABLE Quorbel; -- \\' & %41 + =\n\xC3\xA9\\";
    Special::SendEventDiv(net::ContentServer(app->Get()), net::EditCustomStatement(*id, edited, writer));
    ASSERT_TRUE(app->StepUntilIdle());
    cards = FetchCustom(writer);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].content, edited);
    const Database db(server->DatabasePath());
    // Read without the app, so an encoding slip undone by a matching decoding slip would still
    // show.
    EXPECT_EQ(db.Value("SELECT content FROM QuorbelFromUser WHERE id = ?1", *id), edited);
}

}  // namespace
