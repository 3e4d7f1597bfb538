// The main menu's day: the warning once a calendar day, which resets the
// counters, and the rate prompt once after a game; on the real main menu with
// a clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "app/data/GameData.h"
#include "app/menus/MenuWorld.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Alerts.h"

#include "app/engagement/LocalClock.h"

namespace {

class DailyWarning : public ::testing::Test {
protected:
    void SetUp() override {
        SetNow(2026, 3, 4, 18, 0);
        world.emplace();
        world->ShowDailyWarning();
    }
    void TearDown() override {
        world.reset();
        GameData::SetClock(nullptr);
    }
    void SetNow(int year, int month, int day, int hour, int minute) {
        const auto when = LocalTime(year, month, day, hour, minute);
        GameData::SetClock([when] { return when; });
    }
    void MainMenu() { ASSERT_TRUE(world->H().LoadScene("MainMenu")); }
    bool WarningShown() { return world->H().IsActive("Canvas/Warning"); }
    bool PromptShown() { return world->E().GetAlerts().IsShown(); }
    engine::Settings& Settings() { return world->E().GetSettings(); }

    std::optional<menutest::MenuWorld> world;
};

TEST_F(DailyWarning, TheDaysCycleThroughTheMainMenu) {
    // First run: the warning, the counters reset, no prompt.
    Settings().SetInt("todaygamecount", 4);
    MainMenu();
    EXPECT_TRUE(WarningShown());
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(Settings().GetInt("showrateus"), 1);
    EXPECT_EQ(Settings().GetInt("todaygamecount"), 0);

    // Acknowledged: today's date is kept and the panel goes.
    ASSERT_TRUE(world->H().Tap("Canvas/Warning/Background/ok_btn"));
    world->H().Step();
    EXPECT_EQ(Settings().GetString("dateLastWaring"), "2026-03-04");
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(world->H().Find("Canvas/Warning"), nullptr);

    // A game is started: the game scene counts it.
    ASSERT_TRUE(world->H().Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    ASSERT_TRUE(world->H().Type("Canvas/safearea/FieldNewPlayer", "Ben"));
    ASSERT_TRUE(world->H().LoadScene("Gameplay"));
    ASSERT_EQ(Settings().GetInt("todaygamecount"), 1);

    // Back on the main menu the same day: no warning, the prompt once.
    MainMenu();
    EXPECT_FALSE(WarningShown());
    ASSERT_TRUE(PromptShown());
    EXPECT_EQ(Settings().GetInt("showrateus"), 0);
    ASSERT_TRUE(world->H().Tap("Persistent/Alert/Negative"));

    // A second visit that day: silent.
    MainMenu();
    EXPECT_FALSE(WarningShown());
    EXPECT_FALSE(PromptShown());

    // Acknowledged at 23:59, reloaded at 00:01: a new day.
    SetNow(2026, 3, 4, 23, 59);
    MainMenu();
    EXPECT_FALSE(WarningShown());
    SetNow(2026, 3, 5, 0, 1);
    MainMenu();
    EXPECT_TRUE(WarningShown());
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(Settings().GetInt("showrateus"), 1);
    EXPECT_EQ(Settings().GetInt("todaygamecount"), 0);
}

TEST_F(DailyWarning, ANewDayWithYesterdaysCountersShowsTheWarningAndNoPrompt) {
    // Yesterday's counters would prompt; the warning's reset at creation
    // comes before the roster's start-up, where the prompt is decided.
    Settings().SetString("dateLastWaring", "2026-03-03");
    Settings().SetInt("showrateus", 1);
    Settings().SetInt("todaygamecount", 2);
    MainMenu();
    EXPECT_TRUE(WarningShown());
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(Settings().GetInt("todaygamecount"), 0);
    EXPECT_EQ(Settings().GetInt("showrateus"), 1);
}

TEST_F(DailyWarning, NoGameTodayLeavesThePromptForLater) {
    Settings().SetString("dateLastWaring", "2026-03-04");
    Settings().SetInt("showrateus", 1);
    Settings().SetInt("todaygamecount", 0);
    MainMenu();
    EXPECT_FALSE(WarningShown());
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(Settings().GetInt("showrateus"), 1);
}

}  // namespace
