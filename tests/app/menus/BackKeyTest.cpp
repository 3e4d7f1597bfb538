// Escape (the window's back too) is the back of the topmost panel on every
// menu screen; a panel that must be answered keeps it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/menus/LevelManager.h"
#include "app/menus/MenuWorld.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"

namespace {

using menutest::MenuWorld;

// Presses Escape twice on a series of menu states and checks what each press did. A case opens its
// state in a fresh MenuWorld, and its two checks run after the first and the second press, so the
// second check judges what the first press left behind. This shows that one press closes one
// layer, and that panels waiting for an answer stay up however often the key comes. Some checks
// press or tap further themselves to follow a state to its end.
constexpr const char* kAlert = "Persistent/Alert";
constexpr const char* kEditor = "Canvas/CustomEditor";
constexpr const char* kAddScreen = "Canvas/CustomEditor/Frame/ScreenAdd";

// The step after the key gives the app a frame to act on it before the checks look.
void Escape(MenuWorld& world) {
    world.Key("escape");
    world.H().Step();
}

std::string Scene(MenuWorld& world) {
    return world.E().GetScenes().CurrentName();
}

// With the age already stored, the pack screen opens without its age panel, which would otherwise
// keep the Escape. A failed ASSERT leaves just this function, so the caller runs on until the loop
// looks for fatal failures.
void OpenLevel(MenuWorld& world) {
    world.E().GetSettings().SetInt(LevelManager::AgeKey, 0);
    ASSERT_TRUE(world.H().LoadScene("Level"));
}

TEST(MenuBackKey, EscapeIsTheBackOfTheTopmostPanel) {
    struct Case {
        const char* where;
        std::function<void(MenuWorld&)> open;
        // What one Escape did, then what a second one does.
        std::function<void(MenuWorld&)> afterOne;
        std::function<void(MenuWorld&)> afterTwo;
    };
    // Builds a check that the scene is the given one and that no question is up. The inner lambda
    // copies the pointer, which stays valid because string literals are passed.
    const auto onlyOn = [](const char* scene) {
        return [scene](MenuWorld& w) {
            EXPECT_EQ(Scene(w), scene);
            EXPECT_FALSE(w.H().IsActive(kAlert));
        };
    };
    const Case cases[] = {
        {"main menu", [](MenuWorld& w) { ASSERT_TRUE(w.H().LoadScene("MainMenu")); },
         [](MenuWorld& w) {
             ASSERT_TRUE(w.H().IsActive(kAlert)) << "no question before quitting";
             EXPECT_EQ(w.H().TextOf("Persistent/Alert/Title").Value(),
                       w.E().GetLocalization().Text("MainMenu/quittitle"));
             EXPECT_FALSE(w.E().QuitRequested());
         },
         [](MenuWorld& w) {
             EXPECT_FALSE(w.H().IsActive(kAlert)) << "Escape answers the question \"no\"";
             EXPECT_FALSE(w.E().QuitRequested());
             // A third press brings the question back, so that the Yes button can be tried in the
             // same world.
             Escape(w);
             ASSERT_TRUE(w.H().Tap("Persistent/Alert/Positive"));
             EXPECT_TRUE(w.E().QuitRequested());
         }},
        {"main menu, language list",
         [](MenuWorld& w) {
             ASSERT_TRUE(w.H().LoadScene("MainMenu"));
             ASSERT_TRUE(w.H().Tap("Canvas/safearea/flag_btn"));
             ASSERT_TRUE(w.H().IsActive("Canvas/safearea/LanguageList"));
         },
         [](MenuWorld& w) {
             EXPECT_FALSE(w.H().IsActive("Canvas/safearea/LanguageList"));
             // The press that closes the list must not also reach the main menu and raise the quit
             // question.
             EXPECT_FALSE(w.H().IsActive(kAlert));
         },
         [](MenuWorld& w) { EXPECT_TRUE(w.H().IsActive(kAlert)); }},
        {"main menu, daily warning",
         [](MenuWorld& w) {
             w.ShowDailyWarning();
             ASSERT_TRUE(w.H().LoadScene("MainMenu"));
             ASSERT_TRUE(w.H().IsActive("Canvas/Warning"));
         },
         [](MenuWorld& w) {
             EXPECT_TRUE(w.H().IsActive("Canvas/Warning")) << "the warning must be answered";
             EXPECT_FALSE(w.H().IsActive(kAlert));
         },
         [](MenuWorld& w) { EXPECT_TRUE(w.H().IsActive("Canvas/Warning")); }},
        {"pack screen", OpenLevel, onlyOn("MainMenu"),
         [](MenuWorld& w) { EXPECT_TRUE(w.H().IsActive(kAlert)); }},
        {"pack screen, age panel", [](MenuWorld& w) { ASSERT_TRUE(w.H().LoadScene("Level")); },
         [](MenuWorld& w) {
             EXPECT_TRUE(w.H().IsActive("Canvas/AgePanel")) << "the age must be answered";
             EXPECT_EQ(Scene(w), "Level");
         },
         [](MenuWorld& w) { EXPECT_TRUE(w.H().IsActive("Canvas/AgePanel")); }},
        {"pack screen, rules panel",
         [](MenuWorld& w) {
             OpenLevel(w);
             ASSERT_TRUE(w.H().Tap("Canvas/safearea/settings/Tuto_btn"));
             ASSERT_TRUE(w.H().Find("Canvas/RulesPanel"));
         },
         [](MenuWorld& w) {
             // The panel must be gone from the scene, not just hidden, unlike the language list,
             // which is merely inactive.
             EXPECT_FALSE(w.H().Find("Canvas/RulesPanel"));
             EXPECT_EQ(Scene(w), "Level");
         },
         onlyOn("MainMenu")},
        {"custom editor, a card being typed",
         [](MenuWorld& w) {
             OpenLevel(w);
             ASSERT_TRUE(w.TapInList(std::string(menutest::kPacks) + "/pack_custom",
                                     "Canvas/safearea/Pack_Container/Scroll View/Viewport"));
             w.H().Step();
             ASSERT_TRUE(w.H().Tap(std::string(kEditor) + "/Frame/safearea/add_btn"));
             // Text is entered first so that the Escape arrives while a card is half written.
             w.E().GetInput().TextInput("Whoever typed this drinks");
             w.H().Step();
         },
         [](MenuWorld& w) {
             EXPECT_EQ(Scene(w), "Level") << "the pack screen took the editor's key";
             // The first press closes the add screen and leaves the editor; the second removes the
             // editor and still stays on the pack screen.
             ASSERT_NE(w.H().Find(kEditor), nullptr);
             EXPECT_FALSE(w.H().IsActive(kAddScreen));
         },
         [](MenuWorld& w) {
             EXPECT_EQ(w.H().Find(kEditor), nullptr);
             EXPECT_EQ(Scene(w), "Level");
         }},
        {"ranking",
         [](MenuWorld& w) {
             // The first Escape leads to the pack screen. Without a stored age its panel would
             // hold the second press, and the main menu would not be reached.
             w.E().GetSettings().SetInt(LevelManager::AgeKey, 0);
             ASSERT_TRUE(w.H().LoadScene("Gameover"));
         },
         onlyOn("Level"), [](MenuWorld& w) { EXPECT_EQ(Scene(w), "MainMenu"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MenuWorld world;
        c.open(world);
        // An ASSERT inside a callback ends that callback alone, so the loop has to ask. If a state
        // could not be opened, the key presses would prove nothing, and the remaining cases are
        // not run.
        if (::testing::Test::HasFatalFailure()) return;
        Escape(world);
        c.afterOne(world);
        Escape(world);
        c.afterTwo(world);
    }
}

}  // namespace
