// A group's whole way through the app from a fresh data folder, against the
// real content server on loopback: the main menu with two players, the pack
// screen with the age panel, one card of its own written in the editor, a
// whole game in which that card is dealt from the second round on, the
// ranking, and back to the pack screen.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/menus/MenuWorld.h"
#include "app/session/GameDriver.h"
#include "app/session/GameManage.h"
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"

namespace {

using menutest::MenuWorld;

// Pack 0 cards for content rounds 1 to 4, each naming its round.
std::unique_ptr<ServerProcess> StartServer() {
    TempFolder catalogue("fendry-journey-catalogue");
    const auto file = catalogue.Path() / "English.tsv";
    {
        std::ofstream out(file);
        out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
        for (int round = 1; round <= 4; ++round) {
            for (int i = 1; i <= 12; ++i) {
                out << round * 100 + i << "\t0\t" << round << "\tB\tB\t0\t2\tround " << round << " card " << i
                    << "\n";
            }
        }
    }
    ServerProcessOptions options;
    options.catalogueFiles = {file};
    auto started = ServerProcess::Start(std::move(options));
    EXPECT_TRUE(started) << started.ErrorText();
    return started ? std::move(started.Value()) : nullptr;
}

TEST(Journey, FromAFreshStartThroughAWholeGameWithTheGroupsOwnCardAndBackToThePacks) {
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    TempFolder folder("fendry-journey");
    const auto config = folder.Path() / "fendry.conf";
    std::ofstream(config) << GameConfigFor(*server);
    MenuWorld world({540, 960}, MenuWorld::FirstLanguage::English, nullptr, config);
    world.StartAsFirstRun();
    auto& h = world.H();
    auto& scenes = world.E().GetScenes();
    session::GameDriver driver(h, true);

    // The main menu: the day's warning, then two players.
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    ASSERT_TRUE(world.PassDailyWarning());
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ben"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    ASSERT_TRUE(driver.Until([&] { return scenes.CurrentName() == "Level"; }, 2));

    // The pack screen asks the age once.
    ASSERT_TRUE(driver.Until([&] { return h.IsActive("Canvas/AgePanel"); }, 2));
    ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/adult"));
    // The age known, the reminders ask for their permission once.
    ASSERT_TRUE(driver.Until([&] { return h.IsActive("Persistent/Alert"); }, 2));
    ASSERT_TRUE(world.PassPermissionDialog());

    // One card of the group's own, written in the editor.
    const std::string own = "Whoever wrote this card drinks twice";
    ASSERT_TRUE(world.TapInList("Canvas/safearea/Pack_Container/Scroll View/Viewport/Content/pack_custom",
                                "Canvas/safearea/Pack_Container/Scroll View/Viewport"));
    ASSERT_TRUE(driver.Until([&] { return h.Find("Canvas/CustomEditor") != nullptr; }, 2));
    const std::string editor = "Canvas/CustomEditor/Frame/";
    ASSERT_TRUE(h.Tap(editor + "safearea/add_btn"));
    ASSERT_TRUE(h.Type(editor + "ScreenAdd/Panel/NewField", own));
    ASSERT_TRUE(h.Tap(editor + "ScreenAdd/Panel/ValidButton"));
    const auto* entries = h.Find(editor + "safearea/List/Viewport/Content");
    ASSERT_NE(entries, nullptr);
    const auto hasEntry = [&] {
        for (size_t i = 0; i < entries->ChildCount(); ++i) {
            const auto* entry = entries->Child(i);
            if (entry->ActiveSelf() && entry->Name().rfind("Own_", 0) == 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(driver.Until(hasEntry, 10)) << "the card was not stored";
    ASSERT_TRUE(h.Tap(editor + "safearea/Header/back_btn"));
    h.Step();

    // A whole game: the group's card is tapped whenever a table deals it.
    ASSERT_TRUE(h.Tap("Canvas/safearea/HeaderBackground/play_btn"));
    ASSERT_TRUE(driver.Until([&] { return scenes.CurrentName() == "Gameplay"; }, 2));
    std::map<int, std::vector<std::string>> seen;
    for (int round = 1; round <= 5; ++round) {
        ASSERT_TRUE(driver.Until([&] { return driver.NewRoundShown(); }, 10)) << "round " << round;
        ASSERT_TRUE(driver.CloseNewRound(30)) << "round " << round;
        ASSERT_FALSE(driver.NoticeShown()) << "round " << round << " got no cards";
        ASSERT_NE(driver.Game(), nullptr) << "round " << round;
        const int cards = driver.Game()->Session().iChallengeInRoundMax;
        for (int card = 1; card <= cards; ++card) {
            const bool ownDealt = !driver.TappableDeckCards(-2).empty();
            auto tapped = driver.TapDeckCard([](size_t) { return size_t{0}; },
                                             ownDealt ? std::optional<int>(-2) : std::nullopt);
            ASSERT_TRUE(tapped) << tapped.ErrorText();
            ASSERT_TRUE(driver.WaitCardOpen());
            seen[round].push_back(driver.Statement());
            ASSERT_TRUE(driver.CloseCard());
            if (round == 5) {
                ASSERT_TRUE(driver.Until([&] { return driver.DashboardShown(); }, 5));
                driver.Wait(0.25);
                ASSERT_TRUE(driver.TapTipsAway());
                if (card % 2) {
                    ASSERT_TRUE(driver.TapRow(1));
                }
                ASSERT_TRUE(driver.Submit());
            }
        }
    }
    int roundOfOwn = 0;
    for (const auto& [round, statements] : seen) {
        for (const auto& s : statements) {
            if (s == own) roundOfOwn = round;
        }
    }
    EXPECT_GE(roundOfOwn, 2) << "the group's card was never dealt, or came in round 1";
    EXPECT_LE(roundOfOwn, 4);

    // The ranking, then back to the pack screen for the next game.
    ASSERT_TRUE(driver.Until([&] { return driver.RankingShown(); }, 5));
    EXPECT_FALSE(driver.RankingRows().empty());
    ASSERT_TRUE(h.Tap("Canvas/safearea/BottomBar/NewGameButton"));
    ASSERT_TRUE(driver.Until([&] { return scenes.CurrentName() == "Level"; }, 2));
    EXPECT_FALSE(h.Find("Canvas/AgePanel")) << "the age was asked once";
    EXPECT_EQ(GameData::PlayersList().size(), 2u);
}

}  // namespace
