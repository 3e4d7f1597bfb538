// The language chooser and the rules panel.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/menus/GameRuleManager.h"
#include "app/menus/LanguageManager.h"
#include "app/menus/MenuWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"

namespace {

using menutest::MenuWorld;

// The lookups are dereferenced unchecked, so a scene that holds the flag must be loaded before
// this is called.
std::string FlagSprite(engine::Harness& h) {
    return h.Find("Canvas/safearea/flag_btn/Flag")->GetComponent<engine::Image>()->GetSprite();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not survive the change.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        ::setenv(name, value, 1);
    }
    // An unset variable and an empty one are kept apart: if nothing was there before, the variable
    // is removed again rather than left as an empty string.
    ~ScopedEnv() {
        if (previous) {
            ::setenv(name, previous->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name;
    std::optional<std::string> previous;
};

TEST(LanguageChooser, SwitchingReloadsTheMenuInTheNewLanguageAndIsRemembered) {
    MenuWorld world;
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    // Kept as a copy for after the switch, when the title must equal the localization's text and
    // also differ from this one. Equality alone would pass if neither had changed.
    const std::string englishTitle = h.TextOf("Canvas/safearea/Title").Value();
    EXPECT_EQ(englishTitle, "Who's playing?");
    EXPECT_EQ(FlagSprite(h), "AppElements/Flag/" + world.E().GetLocalization().Text("Settings/languageflag"));
    EXPECT_EQ(FlagSprite(h), "AppElements/Flag/en");
    EXPECT_FALSE(h.IsActive("Canvas/safearea/LanguageList"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    EXPECT_TRUE(h.IsActive("Canvas/safearea/LanguageList"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    EXPECT_FALSE(h.IsActive("Canvas/safearea/LanguageList")) << "a second tap hides the list";

    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/LanguageList/Languages/French"));
    // Gives the reload a frame to happen before the rebuilt menu is read.
    h.Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "MainMenu");
    EXPECT_FALSE(h.IsActive("Canvas/safearea/LanguageList")) << "the menu was built again";
    EXPECT_EQ(world.E().GetLocalization().LanguageName(), "French");
    EXPECT_EQ(h.TextOf("Canvas/safearea/Title").Value(), world.E().GetLocalization().Text("MainMenu/title"));
    EXPECT_NE(h.TextOf("Canvas/safearea/Title").Value(), englishTitle);
    EXPECT_EQ(FlagSprite(h), "AppElements/Flag/fr");
    EXPECT_TRUE(h.LogContains("flagfr"));
    // Ann was typed in before the switch, so exactly one row must survive the rebuild.
    EXPECT_EQ(world.Rows().size(), 1u) << "the roster is still there";

    // After the restart the harness is fetched afresh through world.H(), not through h, which was
    // taken before it.
    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    EXPECT_EQ(world.E().GetLocalization().LanguageName(), "French") << "the choice outlives the run";
    EXPECT_EQ(world.H().TextOf("Canvas/safearea/Title").Value(),
              world.E().GetLocalization().Text("MainMenu/title"));
    ASSERT_TRUE(world.H().LoadScene("Level"));
    EXPECT_EQ(world.H().TextOf("Canvas/safearea/HeaderBackground/play_btn/Label").Value(), "Jouer")
        << "the next screens are in French too";
}

TEST(LanguageChooser, TheFirstStartTakesTheSystemsLanguageWhenItIsOneOfOurs) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"fr_FR.UTF-8", "French"},
                 {"fr", "French"},
                 {"en_US.UTF-8", "English"},
                 {"de_DE.UTF-8", "English"},
                 {"C", "English"}};
    for (const auto& c : cases) {
        // Declared before the world, so the locale is in place while the world is built and is put
        // back only after the world is gone.
        ScopedEnv locale("LC_ALL", c.locale);
        MenuWorld world({540, 960}, MenuWorld::FirstLanguage::FromSystem);
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        // A system language that is not on offer falls back to English: de_DE.UTF-8 and C both end
        // there.
        EXPECT_EQ(world.E().GetLocalization().LanguageName(), c.language) << c.locale;
    }
    // Once chosen, the app's own choice wins over the system's.
    MenuWorld world({540, 960}, MenuWorld::FirstLanguage::FromSystem);
    // English is set before the locale turns French and before the menu loads, so a French result
    // would mean the system had overridden the choice.
    world.E().GetLocalization().SetLanguage("English");
    ScopedEnv locale("LC_ALL", "fr_FR.UTF-8");
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    EXPECT_EQ(world.E().GetLocalization().LanguageName(), "English");
}

// The code is compared without regard to case and ends at an underscore, a hyphen or the end of
// the text: FR and en-GB match, but fra does not, so comparing the first two letters would not be
// enough. No match gives nullopt rather than English; falling back is a separate step.
TEST(LanguageChooser, LocalesAreMatchedByTheirLanguageCode) {
    const std::vector<LanguageManager::Known> known = {{"English", "en"}, {"French", "fr"}};
    const struct {
        const char* locale;
        std::optional<std::string> language;
    } cases[] = {{"fr_CA.UTF-8", "French"}, {"FR", "French"},   {"en-GB", "English"},
                 {"fra", std::nullopt},     {"", std::nullopt}, {"C.UTF-8", std::nullopt},
                 {"POSIX", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(LanguageManager::LanguageOfLocale(c.locale, known), c.language) << c.locale;
}

// Each test starts with the rules panel already open over the pack screen, reached by tapping its
// button as a player would.
class RulesPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // With no age stored, the age panel would cover the screen and the tap on the rules button
        // would not land.
        world.E().GetSettings().SetInt("AgeSelectedAdult", 0);
        ASSERT_TRUE(world.H().LoadScene("Level"));
        ASSERT_TRUE(world.H().Tap("Canvas/safearea/settings/Tuto_btn"));
        ASSERT_TRUE(world.H().Find("Canvas/RulesPanel"));
    }
    bool Shows(const char* control) {
        return world.H().IsActive(std::string("Canvas/RulesPanel/Background/") + control);
    }
    MenuWorld world;
};

TEST_F(RulesPanel, TheValidateControlShowsOnlyAtTheBottom) {
    EXPECT_TRUE(Shows("godown_btn"));
    EXPECT_FALSE(Shows("validate_btn"));
    auto* rules = world.H().Find("Canvas/RulesPanel")->GetComponent<GameRuleManager>();
    // Position 1 is the top and 0 the bottom. The limit of 0.1 is inclusive: 0.11 still offers
    // reading on, 0.1 offers validating. The closing 1.0 comes after two positions at the bottom,
    // so it also checks that the controls swap back.
    const struct {
        float position;
        bool validate;
    } cases[] = {{0.5f, false}, {0.11f, false}, {0.1f, true}, {0.0f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        // The handler is called directly, so the limit is tested without depending on how the bar
        // moves.
        rules->onValueChaned(c.position);
        EXPECT_EQ(Shows("validate_btn"), c.validate) << c.position;
        EXPECT_EQ(Shows("godown_btn"), !c.validate) << c.position;
    }
}

TEST_F(RulesPanel, ReadOnJumpsToTheEndWhereGotItCloses) {
    auto* view =
        world.H().Find("Canvas/RulesPanel/Background/Scroll View")->GetComponent<engine::ScrollView>();
    // A precondition: if the text fitted the panel there would be nothing to jump over, and the
    // checks below would prove little.
    ASSERT_GT(view->ScrollRange(), 0) << "the rules are longer than the panel";
    ASSERT_TRUE(world.H().Tap("Canvas/RulesPanel/Background/godown_btn"));
    EXPECT_TRUE(Shows("validate_btn")) << "at once, without waiting for the bar";
    EXPECT_FLOAT_EQ(view->GetPosition(), 0);
    ASSERT_TRUE(world.H().Tap("Canvas/RulesPanel/Background/validate_btn"));
    // The closed panel is looked for only after a frame has passed, so that its removal can take
    // effect.
    world.H().Step();
    EXPECT_FALSE(world.H().Find("Canvas/RulesPanel"));
}

TEST_F(RulesPanel, TheWheelScrollsTheRulesAndTheCloseButtonAlwaysCloses) {
    auto* bar = world.H().Find("Canvas/RulesPanel/Background/Scrollbar")->GetComponent<engine::Scrollbar>();
    const auto centre = world.H()
                            .Find("Canvas/RulesPanel/Background/Scroll View/Viewport/Content/Text")
                            ->GetTransform()
                            .WorldCenter();
    // The limit of 200 turns keeps a wheel that does nothing from looping for ever; the check
    // after the loop tells reaching the end from running out of turns.
    for (int i = 0; i < 200 && bar->GetValue() > 0; ++i) {
        // The wheel is turned at the centre of the text, so the event has to find its way from
        // there to the scroll view. A negative amount moves towards the bottom.
        world.E().GetInput().Wheel(centre, -1);
        world.H().Step();
    }
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(Shows("validate_btn")) << "scrolling to the end shows the validate control";
    ASSERT_TRUE(world.H().Tap("Canvas/RulesPanel/Background/CloseButton"));
    world.H().Step();
    EXPECT_FALSE(world.H().Find("Canvas/RulesPanel"));
}

}  // namespace
