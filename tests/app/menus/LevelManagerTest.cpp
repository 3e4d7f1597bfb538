// The pack screen and its age setting, driven through the real screen.
#include <gtest/gtest.h>

#include "app/data/GameData.h"
#include "app/data/TableRules.h"
#include "app/menus/GameRuleManager.h"
#include "app/menus/LevelManager.h"
#include "app/menus/MenuWorld.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localize.h"

namespace {

using menutest::kPacks;
using menutest::MenuWorld;

// For example, id 3 gives the pack list's path followed by /pack_3.
std::string PackPath(int id) {
    return std::string(kPacks) + "/pack_" + std::to_string(id);
}

// Drives the pack screen through taps and reads the result back from the sprites, the button
// state, the settings and the saved file. Tests about the age question load the scene themselves
// instead of calling Open, which stores an answer first.
class PackScreen : public ::testing::Test {
protected:
    // The age already chosen, so the panel does not cover the screen.
    void Open(int storedAge = 0) {
        // Stored before the load, because the screen looks for an answer as it starts. Calling
        // Open again in the same test reloads the screen with the new value.
        world.E().GetSettings().SetInt(LevelManager::AgeKey, storedAge);
        ASSERT_TRUE(world.H().LoadScene("Level"));
    }
    // Which packs show on, read from what the screen draws: the three
    // lights and the toggle mark agree for every pack.
    std::vector<int> PacksOn() {
        // The ids are visited from 0 to 4, so the result is in ascending order whatever the order
        // of the taps, and tests can compare it with a sorted list.
        std::vector<int> on;
        for (int id = 0; id < 5; ++id) {
            const auto sprite = [&](const char* part) {
                return world.H().Find(PackPath(id) + "/" + part)->GetComponent<engine::Image>()->GetSprite();
            };
            // The main light decides whether the pack counts as on. The other three sprites are
            // then checked against it, so a half-updated pack fails here even in a test that is
            // about something else.
            const bool lit = sprite("MainLight") == "UI/LightOn";
            EXPECT_EQ(sprite("Light1"), lit ? "UI/LightOn" : "UI/LightOff") << "pack " << id;
            EXPECT_EQ(sprite("Light2"), lit ? "UI/LightOn" : "UI/LightOff") << "pack " << id;
            EXPECT_EQ(sprite("State"), lit ? "UI/ToggleOn" : "UI/ToggleOff") << "pack " << id;
            if (lit) on.push_back(id);
        }
        return on;
    }
    // Reads the button's own state, not whether a tap would reach it: under the age panel this can
    // be true while taps are refused.
    bool PlayEnabled() {
        return world.H()
            .Find("Canvas/safearea/HeaderBackground/play_btn")
            ->GetComponent<engine::Button>()
            ->IsInteractable();
    }
    void TapPack(int id) { TapInList(PackPath(id)); }
    // The list is taller than its viewport at some sizes, so the row is brought into view before
    // it is tapped. A failure is reported but does not stop the test, so later checks may fail as
    // a result.
    void TapInList(const std::string& path) {
        EXPECT_TRUE(world.TapInList(path, "Canvas/safearea/Pack_Container/Scroll View/Viewport"))
            << path << " never came under the pointer";
    }
    MenuWorld world;
};

// Loads the scene without Open, so no age is stored and the panel appears. Play is enabled
// underneath because pack 0 is on by default, yet a tap on the back button returns false.
TEST_F(PackScreen, FirstStartShowsTheAllRounderOnAndTheAgePanel) {
    ASSERT_TRUE(world.H().LoadScene("Level"));
    EXPECT_EQ(PacksOn(), std::vector<int>{0});
    EXPECT_TRUE(PlayEnabled());
    EXPECT_TRUE(world.H().IsActive("Canvas/AgePanel"));
    EXPECT_FALSE(world.H().Tap("Canvas/safearea/back_btn")) << "the panel covers the screen";
}

TEST_F(PackScreen, TogglesEnablePlayWhichStoresThePacksInAscendingOrder) {
    Open();
    TapPack(0);
    EXPECT_EQ(PacksOn(), std::vector<int>{});
    EXPECT_FALSE(PlayEnabled()) << "no pack on";
    // Switching one pack on and off again shows that play follows the number of packs that are on,
    // not just the first change.
    TapPack(4);
    EXPECT_TRUE(PlayEnabled());
    TapPack(4);
    EXPECT_FALSE(PlayEnabled());
    // Tapped in descending order on purpose: if the stored list followed the taps it would read 3,
    // 1, 0 instead of 0, 1, 3.
    for (int id : {3, 1, 0}) TapPack(id);
    EXPECT_EQ(PacksOn(), (std::vector<int>{0, 1, 3}));
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/HeaderBackground/play_btn"));
    // Checked both in memory and in the file, since the game reads the former and the next start
    // the latter.
    EXPECT_EQ(GameData::PackSelected(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(world.File("PackSelected.json"), R"({"array":[0,1,3]})");
}

TEST_F(PackScreen, BackDiscardsTheToggles) {
    // The file starts with pack 2 alone. Tapping 4 on and 2 off would make it 4 alone, so a toggle
    // that was saved too early would show in the file or after the reload.
    world.WriteFile("PackSelected.json", R"({"array":[2]})");
    Open();
    TapPack(4);
    TapPack(2);
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/back_btn"));
    world.H().Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "MainMenu");
    EXPECT_EQ(world.File("PackSelected.json"), R"({"array":[2]})");
    ASSERT_TRUE(world.H().LoadScene("Level"));
    EXPECT_EQ(PacksOn(), std::vector<int>{2});
}

// Another group's cards, once their code is added: a choice of their own
// after the five packs, kept apart from the packs the content query names.
TEST_F(PackScreen, AnAddedCodeIsAChoiceOfItsOwnBesideThePacks) {
    const std::string shared = std::string(kPacks) + "/pack_shared";
    Open();
    EXPECT_EQ(world.H().Find(shared), nullptr) << "a shared choice without a code";

    world.E().GetSettings().SetString(GameData::SharedCodeKey, "K7PQ3M");
    world.E().GetSettings().SetInt(GameData::SharedOnKey, 1);
    // The code was stored while the screen was already open, so the scene is loaded again to build
    // the list with it.
    ASSERT_TRUE(world.H().LoadScene("Level"));
    ASSERT_NE(world.H().Find(shared), nullptr);
    EXPECT_EQ(world.H().TextOf(shared + "/Name").Value(), world.E().GetLocalization().Text("Level/shared"));
    EXPECT_EQ(world.H().Find(shared)->GetComponent<engine::Image>() != nullptr, true);
    // Looks the object up on each call, so it can be used again after a tap or a reload.
    const auto lit = [&] {
        return world.H().Find(shared + "/MainLight")->GetComponent<engine::Image>()->GetSprite() ==
               "UI/LightOn";
    };
    EXPECT_TRUE(lit()) << "the stored choice is not shown";
    // It sits after the five packs, before the editor's button.
    const engine::Object* list = world.H().Find(kPacks);
    // The children are compared as a whole list, so an extra, missing or misplaced entry fails as
    // well.
    std::vector<std::string> order;
    for (size_t i = 0; i < list->ChildCount(); ++i) order.push_back(list->Child(i)->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"pack_0", "pack_1", "pack_2", "pack_3", "pack_4",
                                               "pack_shared", "pack_custom"}));

    // Alone it plays nothing: the packs deal the rounds.
    TapPack(0);
    // Pack 0 is now off and only the shared choice is on, which is not enough to enable play.
    EXPECT_FALSE(PlayEnabled());
    // Pack 2 makes play possible again, and the shared choice is switched off so that play has a
    // changed flag to store.
    TapPack(2);
    TapInList(shared);
    EXPECT_FALSE(lit());
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/HeaderBackground/play_btn"));
    EXPECT_EQ(GameData::PackSelected(), std::vector<int>{2});
    // The flag began as 1, so reading it as off shows that play stored the tap, and the list above
    // shows that the shared choice stays out of the pack ids.
    EXPECT_FALSE(GameData::SharedOn());
}

// Ids outside 0 to 4 are dropped one by one, and pack 0 steps in only when none is left: 7 and 9
// give pack 0, but -1, 3 and 5 give pack 3 alone. The order in the file does not matter, as 4, 2
// shows packs 2 and 4.
TEST_F(PackScreen, StoredListsShowTheirPacksAndPackZeroWhenNoneIsOurs) {
    const struct {
        const char* stored;
        std::vector<int> shown;
    } cases[] = {
        {R"({"array":[7,9]})", {0}},
        {R"({"array":[]})", {0}},
        {R"({"array":[4,2]})", {2, 4}},
        {R"({"array":[-1,3,5]})", {3}},
    };
    for (const auto& c : cases) {
        // All the cases share one world, so the file is rewritten before each reload.
        world.WriteFile("PackSelected.json", c.stored);
        Open();
        EXPECT_EQ(PacksOn(), c.shown) << c.stored;
        EXPECT_TRUE(PlayEnabled()) << c.stored;
    }
}

TEST_F(PackScreen, TheAgePanelAsksOnceAndItsAnswerIsApplied) {
    ASSERT_TRUE(world.H().LoadScene("Level"));
    ASSERT_TRUE(world.H().Tap("Canvas/AgePanel/Background/adult"));
    world.H().Step();
    EXPECT_FALSE(world.H().Find("Canvas/AgePanel")) << "the answer closes the panel";
    // The default of -1 is neither answer, so a missing key cannot pass for a stored one.
    EXPECT_EQ(world.E().GetSettings().GetInt(LevelManager::AgeKey, -1), 1);
    EXPECT_TRUE(world.H().LogContains("AgeSelectedAdult : 1"));
    EXPECT_TRUE(GameData::AdultIsOn());
    EXPECT_EQ(world.H().TextOf("Canvas/safearea/settings/age_select_btn/age_selected_tmp").Value(), "Adults");

    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("Level"));
    EXPECT_FALSE(world.H().Find("Canvas/AgePanel")) << "asked on the first visit only";
    EXPECT_TRUE(GameData::AdultIsOn()) << "the stored answer is applied at the start";
}

TEST_F(PackScreen, ClosingTheAppWithThePanelOpenAsksAgain) {
    ASSERT_TRUE(world.H().LoadScene("Level"));
    // The panel was left unanswered, so opening it must not count as an answer.
    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("Level"));
    EXPECT_TRUE(world.H().IsActive("Canvas/AgePanel"));
}

// Only 1 counts as adult. Any other stored number shown here reads as teens, and a tap then turns
// it into 1: a stored 2 becomes 1, not 3 or 0.
TEST_F(PackScreen, TheAgeButtonFlipsTheStoredSetting) {
    const struct {
        int stored;
        const char* label;
        bool adult;
        int afterTap;
        const char* labelAfter;
    } cases[] = {
        {1, "Adults", true, 0, "Teens"},
        {0, "Teens", false, 1, "Adults"},
        {2, "Teens", false, 1, "Adults"},
    };
    const char* label = "Canvas/safearea/settings/age_select_btn/age_selected_tmp";
    for (const auto& c : cases) {
        Open(c.stored);
        EXPECT_EQ(world.H().TextOf(label).Value(), c.label) << "stored " << c.stored;
        EXPECT_EQ(GameData::AdultIsOn(), c.adult) << "stored " << c.stored;
        ASSERT_TRUE(world.H().Tap("Canvas/safearea/settings/age_select_btn"));
        EXPECT_EQ(world.E().GetSettings().GetInt(LevelManager::AgeKey), c.afterTap) << "stored " << c.stored;
        EXPECT_EQ(world.H().TextOf(label).Value(), c.labelAfter) << "stored " << c.stored;
        // The setting, the label and the game's own flag must change together on a single tap,
        // without reloading the screen.
        EXPECT_EQ(GameData::AdultIsOn(), !c.adult) << "stored " << c.stored;
    }
    EXPECT_TRUE(world.H().LogContains("Switch age"));
}

// Normal mode runs first, so the soft pass also shows that the art changes on a reload. In soft
// mode pack 1 uses Pack1Soft while pack 3 keeps Pack3.
TEST_F(PackScreen, SoftModeShowsTheSoftArtOfPacksOneAndTwoOnly) {
    for (bool soft : {false, true}) {
        GameData::SetSoft(soft);
        Open();
        for (int id = 0; id < 5; ++id) {
            const auto& sprite =
                world.H().Find(PackPath(id) + "/Art")->GetComponent<engine::Image>()->GetSprite();
            const bool softArt = soft && (id == 1 || id == 2);
            EXPECT_EQ(sprite, "AppElements/Cards/Pack" + std::to_string(id) + (softArt ? "Soft" : ""))
                << "pack " << id << (soft ? " in soft mode" : "");
        }
    }
}

TEST_F(PackScreen, TheCustomButtonOpensTheEditorOverThePackScreen) {
    Open();
    TapInList(std::string(kPacks) + "/pack_custom");
    world.H().Step();
    // The editor is a panel inside the same scene, so the scene's name must not change.
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level");
    EXPECT_TRUE(world.H().IsActive("Canvas/CustomEditor"));
    EXPECT_FALSE(world.H().Tap("Canvas/safearea/HeaderBackground/play_btn"))
        << "the editor covers the screen";
}

// Escape (or the window's back) is the back button of what is on top.
TEST_F(PackScreen, EscapeClosesThePanelOnTopBeforeItLeavesTheScreen) {
    Open();
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/settings/Tuto_btn"));
    ASSERT_TRUE(world.H().Find("Canvas/RulesPanel"));
    // The rules panel is on top, so the first key goes to it. Both key names are used in this
    // test, since either one has to act as the back button.
    world.Key("escape");
    world.H().Step();
    EXPECT_FALSE(world.H().Find("Canvas/RulesPanel"));
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level") << "one press closes one thing";
    world.Key("back");
    world.H().Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "MainMenu");
}

// Unlike the rules panel, this one needs an answer: the key must neither close it nor leave the
// screen beneath it.
TEST_F(PackScreen, EscapeCannotDismissTheAgePanel) {
    ASSERT_TRUE(world.H().LoadScene("Level"));
    world.Key("escape");
    world.H().Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level");
    EXPECT_TRUE(world.H().IsActive("Canvas/AgePanel"));
}

// The table rules panel: off until changed, each tap steps its option and
// stores it at once, the values come back on the next opening, and Escape
// closes it before it leaves the screen.
TEST_F(PackScreen, TheTableRulesPanelStepsItsOptionsAndKeepsThem) {
    constexpr const char* kPanel = "Canvas/TableRulesPanel";
    // The path of the control that is tapped; its caption is a child named Text, which the shown
    // helper appends.
    const std::string cap = std::string(kPanel) + "/Background/SipCap/Value";
    const std::string turn = std::string(kPanel) + "/Background/TurnOrder/Value";
    const auto shown = [&](const std::string& value) { return world.H().TextOf(value + "/Text").Value(); };
    Open();
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/settings/TableRules_btn"));
    ASSERT_TRUE(world.H().IsActive(kPanel));
    EXPECT_EQ(shown(cap), "No cap");
    EXPECT_EQ(shown(turn), "Off");
    EXPECT_FALSE(world.E().GetSettings().HasKey(table_rules::kSipCapKey)) << "nothing stored until changed";

    // The steps go past the end on purpose: after 3 comes 0, shown as no cap, and then 1 again.
    // Ending on 1 rather than 0 lets the reopened panel be told apart from one showing its
    // defaults.
    const std::vector<std::pair<std::string, int>> capSteps = {
        {"1 sip", 1}, {"2 sips", 2}, {"3 sips", 3}, {"No cap", 0}, {"1 sip", 1}};
    for (const auto& [text, value] : capSteps) {
        ASSERT_TRUE(world.H().Tap(cap));
        EXPECT_EQ(shown(cap), text);
        // Read from the settings, not from the panel, so each step is known to be stored before
        // the panel closes.
        EXPECT_EQ(table_rules::Read(world.E().GetSettings()).sipCap, value);
    }
    ASSERT_TRUE(world.H().Tap(turn));
    EXPECT_EQ(shown(turn), "On");
    EXPECT_TRUE(table_rules::Read(world.E().GetSettings()).turnOrder);

    world.Key("escape");
    world.H().Step();
    EXPECT_FALSE(world.H().Find(kPanel));
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level") << "one press closes one thing";

    ASSERT_TRUE(world.H().Tap("Canvas/safearea/settings/TableRules_btn"));
    EXPECT_EQ(shown(cap), "1 sip");
    EXPECT_EQ(shown(turn), "On");
}

}  // namespace
