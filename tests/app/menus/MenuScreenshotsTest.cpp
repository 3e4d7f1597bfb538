// Pictures of the menu screens in both languages and at the phone shapes we
// fit, saved under the build folder (build/screenshots/menus/) for people to
// look at; each is checked to show the screen's gold title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/ScreenShapes.h"
#include "app/data/JsonHelper.h"
#include "app/menus/MenuWorld.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

using menutest::MenuWorld;

// Saves the frame and checks it is a picture of the screen, not a blank or
// black frame: many colours, and the gold of the title inside titlePath.
void Shoot(MenuWorld& world, const std::string& name, const std::string& titlePath) {
    auto& h = world.H();
    h.Step(2);
    engine::Bitmap picture;
    ASSERT_TRUE(testshots::SaveAndCheck(h, testshots::Folder("menus") / (name + ".png"), picture,
                                        testshots::ShotCheck::Colours(60)));
    const auto* title = h.Find(titlePath);
    ASSERT_NE(title, nullptr) << titlePath;
    const auto quad = title->GetTransform().WorldQuad();
    int gold = 0;
    for (int y = std::max(0, int(quad.corner[0].y)); y < std::min(picture.height, int(quad.corner[2].y));
         ++y) {
        for (int x = std::max(0, int(quad.corner[0].x)); x < std::min(picture.width, int(quad.corner[2].x));
             ++x) {
            const uint8_t* p = picture.At(x, y);
            if (p[0] > 200 && p[1] > 150 && p[2] < 120) ++gold;
        }
    }
    EXPECT_GT(gold, 100) << name << ": the title " << titlePath << " was not drawn";
    screenshapes::ExpectInsideWindow(*h.Find("Canvas"), {float(picture.width), float(picture.height)}, name);
}

void ShootEveryMenuScreen(engine::Vec2 size, const std::string& language) {
    const std::string suffix =
        "_" + language + "_" + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
    MenuWorld world(size);
    world.E().GetLocalization().SetLanguage(language);
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    for (const char* name : {"Camille", "  Jo"}) ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", name));
    // A landscape window shows fewer rows: each tapped where it shows.
    auto rows = world.Rows();
    world.TapObject(*rows[0]->Find("female_btn"));
    h.Find("Canvas/safearea/players_container/Scroll View")
        ->GetComponent<engine::ScrollView>()
        ->SetPosition(0);
    h.Step();
    world.TapObject(*rows[1]->Find("male_btn"));
    for (const char* name : {"Maximilian-Alexander von Hohenberg", "Léa 🎉", "נועה"})
        ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", name));
    h.Find("Canvas/safearea/players_container/Scroll View")
        ->GetComponent<engine::ScrollView>()
        ->SetPosition(1);
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "main_menu" + suffix, "Canvas/safearea/Title"));
    // The first name, in sight, opens that player's panel.
    world.TapObject(*world.Rows().front()->Find("Text"));
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "player_panel" + suffix, "Canvas/PlayerEditPanel/Background/Title"));
    ASSERT_TRUE(h.Tap("Canvas/PlayerEditPanel/Background/CloseButton"));
    h.Step();
    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "language_list" + suffix, "Canvas/safearea/Title"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "age_panel" + suffix, "Canvas/AgePanel/Background/Title"));
    ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/adult"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/settings/age_select_btn"));  // back to teens: both labels seen
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "pack_screen" + suffix, "Canvas/safearea/Title"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/settings/Tuto_btn"));
    ASSERT_NO_FATAL_FAILURE(Shoot(world, "rules_panel" + suffix, "Canvas/RulesPanel/Background/Title"));
    ASSERT_TRUE(h.Tap("Canvas/RulesPanel/Background/CloseButton"));
    h.Step();
    ASSERT_TRUE(h.Tap("Canvas/safearea/settings/TableRules_btn"));
    ASSERT_TRUE(h.Tap("Canvas/TableRulesPanel/Background/SipCap/Value"));  // a cap of 1: its longest text
    ASSERT_NO_FATAL_FAILURE(
        Shoot(world, "table_rules_panel" + suffix, "Canvas/TableRulesPanel/Background/Title"));
}

TEST(MenuScreenshots, EveryScreenInEnglishAndFrench) {
    for (const auto& shape : screenshapes::All()) ShootEveryMenuScreen(shape.size, "English");
    // French texts run longest: the smallest portrait and landscape shapes,
    // and the desktop window.
    for (engine::Vec2 size :
         {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{960, 540}, engine::Vec2{1280, 720}})
        ShootEveryMenuScreen(size, "French");
    if (!testshots::SweepWanted()) return;
    // The whole sweep: the phone browser turned, French on the phone browser
    // both ways.
    ShootEveryMenuScreen({2379, 1071}, "English");
    for (engine::Vec2 size : {engine::Vec2{1071, 2379}, engine::Vec2{2379, 1071}})
        ShootEveryMenuScreen(size, "French");
}

TEST(MenuScreenshots, AFullRosterInEnglishAndFrench) {
    std::vector<PlayerClass::Player> party;
    for (size_t i = 0; i < GameData::MaxPlayers; ++i)
        party.push_back({"Player " + std::to_string(i + 1), "", 0});
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size :
             {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}}) {
            MenuWorld world(size);
            world.E().GetLocalization().SetLanguage(language);
            world.Restart([&] { world.WriteFile("PlayersInfo.json", JsonHelper::ToJson(party)); });
            ASSERT_TRUE(world.H().LoadScene("MainMenu"));
            Shoot(world,
                  std::string("main_menu_full_") + language + "_" + std::to_string(int(size.x)) + "x" +
                      std::to_string(int(size.y)),
                  "Canvas/safearea/Title");
        }
    }
}

TEST(MenuScreenshots, ThePackScreenAtEachShapeItFits) {
    for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1000, 1700}, engine::Vec2{1000, 2100},
                              engine::Vec2{1280, 720}, engine::Vec2{1536, 2048}}) {
        MenuWorld world(size);
        world.E().GetSettings().SetInt("AgeSelectedAdult", 1);
        ASSERT_TRUE(world.H().LoadScene("Level"));
        ASSERT_NO_FATAL_FAILURE(Shoot(
            world, "pack_screen_sizes_" + std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)),
            "Canvas/safearea/Title"));
    }
}

// The pack screen with another group's code added: its choice after the
// five packs, scrolled into view.
TEST(MenuScreenshots, ThePackScreenWithSharedCards) {
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size :
             {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}}) {
            MenuWorld world(size);
            world.E().GetLocalization().SetLanguage(language);
            world.E().GetSettings().SetInt("AgeSelectedAdult", 1);
            world.E().GetSettings().SetString(GameData::SharedCodeKey, "K7PQ3M");
            world.E().GetSettings().SetInt(GameData::SharedOnKey, 1);
            ASSERT_TRUE(world.H().LoadScene("Level"));
            const std::string tile = std::string(menutest::kPacks) + "/pack_shared";
            ASSERT_TRUE(world.TapInList(tile, "Canvas/safearea/Pack_Container/Scroll View/Viewport"));
            // The tap above scrolled it into view and switched it off: on again.
            ASSERT_TRUE(world.H().Tap(tile));
            const auto* name = world.H().Find(tile + "/Name")->GetComponent<engine::Text>();
            EXPECT_TRUE(name->CurrentLayout().fits) << name->GetText();
            ASSERT_NO_FATAL_FAILURE(Shoot(world,
                                          std::string("pack_screen_shared_") + language + "_" +
                                              std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)),
                                          "Canvas/safearea/Title"));
        }
    }
}

}  // namespace
