// The game-data store over a temporary data folder: the list files and their
// fall-backs, today's key under a chosen clock, card backs with a recording
// sprite loader, and the pack colours.
#include "app/data/GameData.h"

#include <gtest/gtest.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "app/data/JsonHelper.h"
#include "base/TempFolder.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace {

using PlayerClass::Player;

// A point in local time, at noon so that no time zone moves it to another day.
std::chrono::system_clock::time_point LocalNoon(int year, int month, int day) {
    // A struct tm counts years from 1900 and months from 0, so 2024, 1, 31 becomes tm_year 124,
    // tm_mon 0 and tm_mday 31.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // A negative value leaves it to mktime to find out whether summer time applies on that date; a
    // fixed 0 or 1 could shift the hour away from noon.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// GameData keeps its state outside the fixture, so SetUp points it at this object's members and
// TearDown detaches it again. Without both halves one test's players, packs or clock would reach
// the next, or the store would hold pointers to members that are gone.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Reset();
        GameData::UseServices({&settings, &files, &log,
                               [this](std::string_view path) -> const engine::Sprite* {
                                   // The path is recorded before the lookup, so misses are listed
                                   // too and a test can check the order in which sprites were
                                   // asked for.
                                   requested.emplace_back(path);
                                   auto it = sprites.find(std::string(path));
                                   // The store only hands the pointer on; it is never read.
                                   return it == sprites.end()
                                              ? nullptr
                                              : reinterpret_cast<const engine::Sprite*>(&it->second);
                               },
                               [this]() -> engine::Result<std::string> {
                                   // An empty storePage plays the configuration without that
                                   // entry. The error text matters:
                                   // StorePageComesFromTheConfiguration looks for it in the log.
                                   if (storePage.empty())
                                       return engine::Error{"store_page is not set in test.conf"};
                                   return storePage;
                               }});
    }
    void TearDown() override {
        GameData::Reset();
        // A test's clock may refer to a local variable of its body, which has ended by now, so the
        // clock must not outlive the test.
        GameData::SetClock(nullptr);
        GameData::UseEngineServices();
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
    // test that called it; the test goes on with the failure recorded.
    void WriteFile(std::string_view name, std::string_view text) {
        ASSERT_TRUE(files.WriteText(name, text).Ok());
    }
    std::string ReadFile(std::string_view name) { return files.ReadText(name).Value(); }
    // Gives the same address the sprite loader in SetUp hands out for this path, so comparing
    // pointers tells which path was chosen. The path must already be in sprites, as at() throws
    // otherwise.
    const engine::Sprite* Sprite(const std::string& path) {
        return reinterpret_cast<const engine::Sprite*>(&sprites.at(path));
    }

    // The order of these members matters: files is built on dir, and settings on files and log.
    // Destruction runs backwards, so settings goes before the log and folder it was given, and the
    // temporary folder goes last.
    TempFolder dir;
    engine::Log log = engine::Log::MemoryOnly();
    engine::DataFolder files{dir.Path()};
    engine::Settings settings{files, log};
    // The ints mean nothing; their addresses stand for sprites. A std::map keeps an element where
    // it is while others are added, so those addresses hold until the map is cleared.
    std::map<std::string, int> sprites;
    std::vector<std::string> requested;
    std::string storePage;
};

// Two kinds of fall-back end in pack 0: a missing file or an empty list does so silently, while an
// unreadable file is also logged once and renamed. The table holds both kinds beside the forms
// that load.
TEST_F(GameDataTest, PackFileLoadsByTheStoredListReading) {
    struct Case {
        const char* label;
        // An optional keeps "no file" apart from a file of zero length: the first is silent, the
        // second counts as bad.
        std::optional<std::string> file;  // none: no file at all
        std::vector<int> packs;
        // Also says whether the file must have been set aside, since the checks at the end of the
        // loop choose their branch by it.
        bool logged;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {0}, false},
        {"empty list", R"({"array":[]})", {0}, false},
        {"two packs", R"({"array":[1,3]})", {1, 3}, false},
        {"quoted digits", R"({"array":["2","4"]})", {2, 4}, false},
        {"spaces the writer never emits", R"({"array": [1, 3] })", {1, 3}, false},
        {"a line break after the closing brace", "{\"array\":[1,3]}\n", {0}, true},
        {"empty file", "", {0}, true},
        {"not JSON", "pack zero", {0}, true},
        {"torn", R"({"array":[1,)", {0}, true},
        {"records of another kind", R"({"array":[{"name":"Ann"}]})", {0}, true},
    };
    for (const auto& c : cases) {
        log.Clear();
        // No case expects {4} alone, so a load that left the old selection in place would show up,
        // even where the result is the fall-back.
        GameData::SetPackSelected({4});
        // Removal has to succeed for a file that isn't there as well, as in the first case, where
        // nothing has been written yet.
        ASSERT_TRUE(files.Remove(GameData::PackFileName).Ok());
        if (c.file) WriteFile(GameData::PackFileName, *c.file);
        GameData::LoadPackSelected();
        EXPECT_EQ(GameData::PackSelected(), c.packs) << c.label;
        EXPECT_EQ(log.Count("PackSelected.json"), c.logged ? 1u : 0u) << c.label;
        if (c.file && c.logged) {
            EXPECT_FALSE(files.Exists(GameData::PackFileName)) << c.label << ": out of the next start's way";
            // The .bad file isn't removed between cases, so from the second bad case on this also
            // checks that a newer bad file replaces the one set aside before it.
            EXPECT_EQ(ReadFile(std::string(GameData::PackFileName) + ".bad"), *c.file)
                << c.label << ": kept aside as it was";
        } else if (c.file) {
            EXPECT_EQ(ReadFile(GameData::PackFileName), *c.file) << c.label << ": a good file stays";
        } else
            EXPECT_FALSE(files.Exists(GameData::PackFileName)) << c.label << ": loading writes nothing";
    }
}

TEST_F(GameDataTest, SavingPacksWritesTheWrappedFormAndReadsBackTheSame) {
    WriteFile(GameData::PackFileName, R"({"array":[1,3]})");
    GameData::LoadPackSelected();
    GameData::SavePackSelected();
    EXPECT_EQ(ReadFile(GameData::PackFileName), R"({"array":[1,3]})");

    // Nothing is loaded between this write and the save, so the selection in memory, not the
    // broken text, decides what the file holds afterwards.
    WriteFile(GameData::PackFileName, "broken");
    GameData::SetPackSelected({0, 2, 4});
    GameData::SavePackSelected();
    EXPECT_EQ(ReadFile(GameData::PackFileName), R"({"array":[0,2,4]})") << "a save replaces a bad file";
    // Emptied first, so that the {0, 2, 4} checked below can only have come from the file.
    GameData::SetPackSelected({});
    GameData::LoadPackSelected();
    EXPECT_EQ(GameData::PackSelected(), (std::vector<int>{0, 2, 4}));
}

TEST_F(GameDataTest, PlayersRoundTripThroughTheFile) {
    GameData::LoadPlayer();
    EXPECT_TRUE(GameData::PlayersList().empty()) << "no file, no default player";

    // Values that break careless escaping: quotes and backslashes, a two-byte UTF-8 letter with a
    // line break, and a negative score that must keep its sign.
    const std::vector<Player> group = {
        {"Ann", "female", 0},
        {"Bob \"the\" \\builder\\", "male", 3},
        {"Zo\xC3\xA9\nsecond line", "", -1},
        {"{\"array\":[]}", "", 0},  // the wrapper's own text inside a name
    };
    for (const auto& p : group) GameData::PlayersList().push_back(std::make_shared<Player>(p));
    GameData::SavePlayers();
    EXPECT_EQ(ReadFile(GameData::PlayersFileName), JsonHelper::ToJson(group));

    GameData::SetPlayersList({});
    GameData::LoadPlayer();
    ASSERT_EQ(GameData::PlayersList().size(), group.size());
    for (size_t i = 0; i < group.size(); ++i)
        EXPECT_EQ(*GameData::PlayersList()[i], group[i]) << "player " << i;
}

// The "not drinking" mark in the players file: a file written before it
// loads with everybody drinking, a group that never marks anyone writes the
// file as before, and a mark only adds a member beside the ones an older
// reader knows (it reads members by name and skips the others), so a file
// written now still loads there with the same names, genders and points.
TEST_F(GameDataTest, TheNotDrinkingMarkIsAnOptionalMemberOfThePlayersFile) {
    // Trailing line breaks are trimmed because the text is later compared byte for byte with what
    // SavePlayers writes, which ends without one.
    const auto fixture = [](const char* name) {
        std::ifstream in(std::filesystem::path(FENDRY_SOURCE_DIR) / "tests/app/data/players" / name);
        std::string text(std::istreambuf_iterator<char>(in), {});
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    const std::string before = fixture("before-not-drinking.json");
    const std::string after = fixture("with-not-drinking.json");
    // A fixture that can't be opened reads as an empty string, so this stops the test before an
    // empty text is taken for a players file.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // Returns copies, so the result stays as loaded when the list is replaced. The loaded players
    // also remain in the store, and the SavePlayers calls below write exactly those.
    const auto loaded = [&](const std::string& text) {
        WriteFile(GameData::PlayersFileName, text);
        GameData::SetPlayersList({});
        GameData::LoadPlayer();
        std::vector<Player> players;
        for (const auto& p : GameData::PlayersList()) players.push_back(*p);
        return players;
    };

    const auto old = loaded(before);
    ASSERT_EQ(old.size(), 3u);
    for (const auto& p : old) EXPECT_FALSE(p.notDrinking) << p.name;
    GameData::SavePlayers();
    EXPECT_EQ(ReadFile(GameData::PlayersFileName), before) << "unmarked: written as before";

    const auto marked = loaded(after);
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[1].name, "Bob");
    EXPECT_TRUE(marked[1].notDrinking);
    EXPECT_FALSE(marked[0].notDrinking);
    GameData::SavePlayers();
    const std::string written = ReadFile(GameData::PlayersFileName);
    EXPECT_EQ(written, after) << "the mark round-trips";

    // Without the new member each entry is an entry of the file before.
    auto json = nlohmann::json::parse(written);
    // Erasing a member that an entry doesn't have does nothing, so this works for marked and
    // unmarked players alike. The comparison below is between parsed values, so the order of
    // members plays no part.
    for (auto& entry : json["array"]) entry.erase("notDrinking");
    EXPECT_EQ(json, nlohmann::json::parse(before));
}

// A players file longer than a party loads its first players; the others
// move, as they were written, to the side file, where no save can drop them.
TEST_F(GameDataTest, ALongPlayersFileLoadsItsFirstPlayersAndKeepsTheRestAside) {
    const size_t max = GameData::MaxPlayers;
    // Names with the characters a careless split would cut at, on both sides
    // of the cut, and a member this version does not know.
    const auto entry = [max](size_t i) -> std::string {
        // Index 3 lands among the players that load and max + 2 among those moved aside, so the
        // cut is tested with brackets, commas and escaped quotes before and after it.
        if (i == 3 || i == max + 2) return R"({"name":"a, \"b\" ]}{[ \\","gender":"male","point":2})";
        if (i == max + 5) return R"({"name":"later","gender":"","point":0,"extra":[1,{"x":","}]})";
        return R"({"name":"P)" + std::to_string(i) + R"(","gender":"female","point":0})";
    };
    // Covers from up to but not including to: listOf(0, 2) gives the entries 0 and 1 with one
    // comma between them, without the surrounding brackets.
    const auto listOf = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to; ++i) text += (i > from ? "," : "") + entry(i);
        return text;
    };
    const std::string more(GameData::MorePlayersFileName);
    const auto names = [](const std::vector<Player>& players) {
        std::vector<std::string> out;
        for (const auto& p : players) out.push_back(p.name);
        return out;
    };
    // A file that doesn't parse fails the test here and yields no names, so the caller's
    // comparison fails too instead of reading a value that isn't there.
    const auto namesIn = [&](std::string_view name) {
        auto list = JsonHelper::FromJson<Player>(ReadFile(name));
        EXPECT_TRUE(list) << name << ": " << list.ErrorText();
        return list ? names(list.Value()) : std::vector<std::string>{};
    };
    // Runs the expected entries through the JSON reader as well, so that names with escapes are
    // compared in their decoded form.
    const auto expectedNames = [&](size_t from, size_t to) {
        auto list = JsonHelper::getJsonArray<Player>("[" + listOf(from, to) + "]");
        EXPECT_TRUE(list);
        return names(list.Value());
    };

    // Seventy players too many: entries 0 to max - 1 should load, and max to max + 69 should go to
    // the side file.
    WriteFile(GameData::PlayersFileName, "{\"array\":[" + listOf(0, max + 70) + "]}");
    GameData::LoadPlayer();
    std::vector<Player> loaded;
    for (const auto& p : GameData::PlayersList()) loaded.push_back(*p);
    EXPECT_EQ(names(loaded), expectedNames(0, max));
    EXPECT_EQ(loaded[3].name, "a, \"b\" ]}{[ \\");
    EXPECT_EQ(namesIn(GameData::PlayersFileName), expectedNames(0, max)) << "the players file is not cut";
    ASSERT_TRUE(files.Exists(more)) << "the further players were not kept";
    const std::string aside = ReadFile(more);
    // Compared as text, not as players: parsing and writing again could lose the "extra" member of
    // entry max + 5, which Player doesn't know.
    EXPECT_EQ(aside, "{\"array\":[" + listOf(max, max + 70) + "]}") << "the further players were changed";

    // A save after a delete, and the next start, leave the side file alone.
    GameData::PlayersList().erase(GameData::PlayersList().begin());
    GameData::SavePlayers();
    GameData::LoadPlayer();
    // The free place isn't filled from the side file; a player moved there stays there.
    EXPECT_EQ(GameData::PlayersList().size(), max - 1);
    EXPECT_EQ(ReadFile(more), aside);

    // A start that stopped after keeping them aside but before cutting the
    // players file keeps them once.
    WriteFile(GameData::PlayersFileName, "{\"array\":[" + listOf(0, max + 70) + "]}");
    // The tail of this file equals what the side file already holds, and loading must notice that
    // instead of appending it again.
    GameData::LoadPlayer();
    EXPECT_EQ(ReadFile(more), aside) << "the further players were kept twice";

    // Another long file adds its further players after the ones kept before.
    WriteFile(GameData::PlayersFileName, "{\"array\":[" + listOf(200, 200 + max + 5) + "]}");
    GameData::LoadPlayer();
    auto both = expectedNames(max, max + 70);
    // Of the max + 5 entries just written, the last five are surplus, so the side file should now
    // list 70 + 5 names, the older ones first.
    for (const auto& name : expectedNames(200 + max, 200 + max + 5)) both.push_back(name);
    EXPECT_EQ(namesIn(more), both);
    EXPECT_EQ(GameData::PlayersList().size(), max);
}

// What cannot be read around a long players file is kept aside as it was,
// never dropped, and the roster still gets its first players.
TEST_F(GameDataTest, AnUnreadableSideFileOrATornTailIsKeptAsideAndTheFirstPlayersLoad) {
    const size_t max = GameData::MaxPlayers;
    std::vector<Player> group;
    for (size_t i = 0; i < max + 3; ++i) group.push_back({"P" + std::to_string(i), "", 0});
    const std::string whole = JsonHelper::ToJson(group);
    const std::vector<Player> first(group.begin(), group.begin() + max);
    const std::vector<Player> rest(group.begin() + max, group.end());
    const std::string more(GameData::MorePlayersFileName);
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> side;  // the side file before the start
        std::string keptAside;            // the file renamed with ".bad"
        std::string keptText;
        std::optional<std::string> sideAfter;
    };
    // Dropping the last 12 characters takes the closing brackets and part of the last player. The
    // first max players come well before the cut and are still whole.
    const std::string torn = whole.substr(0, whole.size() - 12);
    // The two cases differ in what is set aside. With a bad side file, that file is renamed and a
    // new one takes the surplus; with a torn players file, the whole torn text is renamed and no
    // side file appears.
    const Case cases[] = {
        {"a side file that is not a list", whole, "not a list", more, "not a list", JsonHelper::ToJson(rest)},
        {"a torn tail", torn, std::nullopt, std::string(GameData::PlayersFileName), torn, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, including its .bad file, so that each check below
        // sees only this case's files.
        for (const auto& name : {std::string(GameData::PlayersFileName), more, c.keptAside + ".bad"})
            ASSERT_TRUE(files.Remove(name).Ok());
        WriteFile(GameData::PlayersFileName, c.file);
        if (c.side) WriteFile(more, *c.side);
        log.Clear();
        GameData::LoadPlayer();
        ASSERT_EQ(GameData::PlayersList().size(), max);
        EXPECT_EQ(*GameData::PlayersList().back(), first.back());
        EXPECT_EQ(ReadFile(c.keptAside + ".bad"), c.keptText);
        // In both cases the players file is written anew with just the first max players, so the
        // next start finds a good file of normal length.
        EXPECT_EQ(ReadFile(GameData::PlayersFileName), JsonHelper::ToJson(first));
        if (c.sideAfter) {
            EXPECT_EQ(ReadFile(more), *c.sideAfter);
        } else {
            EXPECT_FALSE(files.Exists(more));
        }
        EXPECT_EQ(log.Count(".bad"), 1u);
    }
}

TEST_F(GameDataTest, ABadPlayersFileGivesAnEmptyGroupAndIsKeptAside) {
    // Three ways to be unreadable: no content at all, valid JSON whose point is text instead of a
    // number, and bytes that aren't UTF-8.
    for (const char* text : {"", "{\"array\":[{\"name\":\"Ann\",\"point\":\"many\"}]}", "\xFF\xFE"}) {
        log.Clear();
        WriteFile(GameData::PlayersFileName, text);
        // A player from before the load must not survive it: a bad file gives an empty group, not
        // the old one.
        GameData::SetPlayersList({std::make_shared<Player>("Old", "", 0)});
        GameData::LoadPlayer();
        EXPECT_TRUE(GameData::PlayersList().empty()) << text;
        EXPECT_EQ(log.Count("PlayersInfo.json"), 1u) << text;
        EXPECT_FALSE(files.Exists(GameData::PlayersFileName)) << text;
        EXPECT_EQ(ReadFile(std::string(GameData::PlayersFileName) + ".bad"), text);
    }
}

TEST_F(GameDataTest, ARowKeepsItsPlayerWhenAnotherIsRemoved) {
    auto& list = GameData::PlayersList();
    for (const char* name : {"Ann", "Bob", "Cid"}) list.push_back(std::make_shared<Player>(name, "", 0));
    // Shares ownership of the player instead of remembering index 2. Removing Ann moves Cid to
    // index 1, and adding Dan may move the list's storage, yet this pointer still leads to the
    // same Cid.
    const std::shared_ptr<Player> rowOfCid = list[2];
    list.erase(list.begin());
    list.push_back(std::make_shared<Player>("Dan", "", 0));
    rowOfCid->point += 1;
    EXPECT_EQ(list[1]->name, "Cid");
    EXPECT_EQ(list[1]->point, 1);
}

TEST_F(GameDataTest, AFinishedGameCountsForItsLocalDayOnly) {
    auto now = LocalNoon(2024, 1, 31);
    // Captures now by reference, so assigning to now below moves the store's clock without setting
    // it again.
    GameData::SetClock([&] { return now; });
    EXPECT_EQ(GameData::TodayKey(), "GameFinishedToday20240131");
    EXPECT_FALSE(GameData::PartyFinishedToday());
    GameData::FinishedGame();
    EXPECT_TRUE(GameData::PartyFinishedToday());
    EXPECT_EQ(settings.GetInt("GameFinishedToday20240131"), 1);

    // Crossing a month's end also shows that month and day are both padded to two digits: 1
    // February gives 0201.
    now = LocalNoon(2024, 2, 1);
    EXPECT_EQ(GameData::TodayKey(), "GameFinishedToday20240201");
    EXPECT_FALSE(GameData::PartyFinishedToday()) << "the next calendar day starts unfinished";
    EXPECT_TRUE(settings.HasKey("GameFinishedToday20240131")) << "earlier days' keys stay";

    now = LocalNoon(2024, 1, 31) + std::chrono::hours(11);  // 23:00 the same day
    EXPECT_TRUE(GameData::PartyFinishedToday());
}

TEST_F(GameDataTest, CardBackPrefersTheSoftSpriteOnlyInSoftMode) {
    struct Case {
        const char* label;
        bool soft;
        std::vector<std::string> existing;
        int mode;
        const char* expected;  // nullptr: no sprite
        // The exact requests in order: the soft name first in soft mode, and the plain name only
        // when the soft one wasn't found.
        std::vector<std::string> asked;
    };
    const std::string base = "AppElements/Cards/Pack";
    const Case cases[] = {
        {"soft with a soft back", true, {base + "1", base + "1Soft"}, 1, "1Soft", {base + "1Soft"}},
        {"soft without a soft back", true, {base + "1"}, 1, "1", {base + "1Soft", base + "1"}},
        {"not soft never asks for the soft back", false, {base + "1", base + "1Soft"}, 1, "1", {base + "1"}},
        {"rate-us card", false, {base + "-1"}, -1, "-1", {base + "-1"}},
        {"custom card in soft mode", true, {base + "-2"}, -2, "-2", {base + "-2Soft", base + "-2"}},
        {"neither exists", true, {}, 3, nullptr, {base + "3Soft", base + "3"}},
    };
    for (const auto& c : cases) {
        sprites.clear();
        // Cases share modes but not sprites, so an answer remembered from an earlier case would
        // fail here, either by its pointer or by the missing request.
        requested.clear();
        for (const auto& path : c.existing) sprites[path] = 0;
        GameData::SetSoft(c.soft);
        const engine::Sprite* sprite = GameData::GetCardBackSprite(c.mode);
        EXPECT_EQ(sprite, c.expected ? Sprite(base + c.expected) : nullptr) << c.label;
        EXPECT_EQ(requested, c.asked) << c.label;
    }
}

TEST_F(GameDataTest, StorePageComesFromTheConfiguration) {
    // A missing entry isn't fatal: the caller gets an empty address and the reason goes to the
    // log. The second call below must ask again and not keep this failure.
    EXPECT_EQ(GameData::GetAppUrl(), "");
    EXPECT_TRUE(log.Contains("store_page is not set in test.conf"));
    storePage = "https://store.example/app";
    EXPECT_EQ(GameData::GetAppUrl(), "https://store.example/app");
}

// What one game leaves in the store is gone after Reset, as after a restart:
// the next group starts without the last one's players, packs or settings.
TEST_F(GameDataTest, ResetForgetsEveryValueAGameLeft) {
    GameData::SetPackSelected({1, 3});
    GameData::SetPlayersList({std::make_shared<PlayerClass::Player>("Ann", "female", 3)});
    GameData::SetAdultIsOn(true);
    GameData::SetSoft(true);
    GameData::SetWriterId("1234567890123456789");
    GameData::Reset();
    // Empty, not the {0} of the fall-back: pack 0 is chosen by loading, and nothing has been
    // loaded since the Reset.
    EXPECT_TRUE(GameData::PackSelected().empty());
    EXPECT_TRUE(GameData::PlayersList().empty());
    EXPECT_FALSE(GameData::AdultIsOn());
    EXPECT_FALSE(GameData::Soft());
    EXPECT_EQ(GameData::WriterId(), "");
}

// The operations read and write the store the program handed in, and only it.
TEST_F(GameDataTest, TheOperationsWorkOnTheStoreInUse) {
    GameData::Store mine;
    // The last two services, sprite loader and store page, are left null, which will do here
    // because this test asks for neither a card back nor the store page.
    mine.services = GameDataServices{&settings, &files, &log, nullptr, nullptr};
    GameData::SetWriterId("kept by the default store");
    GameData::Use(&mine);
    EXPECT_EQ(GameData::WriterId(), "");
    GameData::SetPackSelected({2, 4});
    GameData::SetSoft(true);
    EXPECT_EQ(mine.packSelected, (std::vector<int>{2, 4}));
    EXPECT_TRUE(mine.soft);
    // Goes back to the default store while mine still exists; mine is a local, so the store in use
    // must not point to it after the test body.
    GameData::Use(nullptr);
    EXPECT_EQ(GameData::WriterId(), "kept by the default store");
    // The packs and soft mode set above went to mine alone, so the default store still has its
    // initial values.
    EXPECT_TRUE(GameData::PackSelected().empty());
    EXPECT_FALSE(GameData::Soft());
}

}  // namespace
