// The reminder scheduler through the real main menu and pack screen, with a
// recording notification service, recorded analytics and a set clock.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "app/engagement/Notification.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/harness/Harness.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

#include "app/engagement/LocalClock.h"

namespace {

using Call = engine::RecordingNotifications::Call;

std::tm LocalAfter(std::chrono::system_clock::time_point start, std::int64_t seconds) {
    const std::time_t when = std::chrono::system_clock::to_time_t(start + std::chrono::seconds(seconds));
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

TEST(WeeklyDelay, ComesOnTheNextFridayEvening) {
    // 2026-03-04 is a Wednesday.
    const struct {
        int day, hour, minute;           // now, in March 2026
        int dueDay, dueHour, dueMinute;  // the first weekly reminder
    } cases[] = {
        {4, 10, 30, 6, 21, 30},   // Wednesday 10:30: this Friday 21:30
        {6, 20, 59, 13, 21, 59},  // Friday 20:59: next Friday, not today
        {6, 22, 15, 13, 22, 15},  // Friday 22:15: exactly a week later
        {7, 9, 0, 13, 21, 0},     // Saturday 09:00: the coming Friday 21:00
    };
    for (const auto& c : cases) {
        const auto now = LocalTime(2026, 3, c.day, c.hour, c.minute);
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&t, &local);
        const std::tm due = LocalAfter(now, Notification::FirstWeeklyDelay(local));
        EXPECT_EQ(due.tm_wday, 5) << c.day << " " << c.hour;
        EXPECT_EQ(due.tm_mday, c.dueDay) << c.day << " " << c.hour;
        EXPECT_EQ(due.tm_hour, c.dueHour) << c.day << " " << c.hour;
        EXPECT_EQ(due.tm_min, c.dueMinute) << c.day << " " << c.hour;
    }
}

class Reminders : public ::testing::Test {
protected:
    void SetUp() override {
        now = LocalTime(2026, 3, 4, 10, 30);
        GameData::SetClock([this] { return now; });
    }
    void TearDown() override {
        harness.reset();
        GameData::SetClock(nullptr);
        GameData::Reset();
        // The reminders start once a process; the next test is a new run.
        Notification::ResetForTests();
    }
    // A run of the app, on to the pack screen, where the age is answered.
    void RunToThePackScreen() {
        harness.reset();
        GameData::Reset();
        Notification::ResetForTests();
        notifications = std::make_shared<engine::RecordingNotifications>();
        notifications->grant = grant;
        notifications->addSucceeds = addSucceeds;
        analytics = std::make_shared<engine::RecordingAnalytics>();
        engine::HarnessOptions options;
        options.dataDir = data.Path();
        options.registerComponents = RegisterAppComponents;
        options.notifications = notifications;
        options.analytics = analytics;
        harness = std::make_unique<engine::Harness>(options);
        harness->GetEngine().GetLocalization().SetLanguage("English");
        ASSERT_TRUE(harness->LoadScene("MainMenu"));
        ASSERT_TRUE(harness->LoadScene("Level"));
        // Carried over from the main menu, and idle until the age is known.
        ASSERT_NE(harness->Find("Persistent/Notification"), nullptr);
        if (harness->IsActive("Canvas/AgePanel")) {
            ASSERT_TRUE(harness->Tap("Canvas/AgePanel/Background/adult"));
        }
        harness->Step(200);  // the weekly task's half-second waits
    }
    std::vector<Call> Adds() const {
        std::vector<Call> adds;
        for (const auto& call : notifications->calls)
            if (call.kind == Call::Kind::Add) adds.push_back(call);
        return adds;
    }
    std::string Text(const char* term) { return harness->GetEngine().GetLocalization().Text(term); }
    engine::Settings& Settings() { return harness->GetEngine().GetSettings(); }

    TempFolder data{"fendry-reminders"};
    std::chrono::system_clock::time_point now;
    bool grant = true;
    bool addSucceeds = true;
    std::shared_ptr<engine::RecordingNotifications> notifications;
    std::shared_ptr<engine::RecordingAnalytics> analytics;
    std::unique_ptr<engine::Harness> harness;
};

TEST_F(Reminders, TheFirstRunAsksThenSchedulesTheFirstAndSixWeeklyReminders) {
    RunToThePackScreen();
    const auto& calls = notifications->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].kind, Call::Kind::Authorization);
    EXPECT_TRUE(harness->LogContains("Notification has been approved"));

    const auto adds = Adds();
    ASSERT_EQ(adds.size(), 7u);
    EXPECT_EQ(adds[0].id, 0);
    EXPECT_EQ(adds[0].seconds, 86400);
    EXPECT_EQ(adds[0].title, Text("AppName"));
    EXPECT_EQ(adds[0].body, Text("Settings/notiftxt"));
    EXPECT_EQ(Settings().GetInt("Notification24hours"), 1);

    // Weekly: Friday, the Saturday of the week after, and so on, alternating.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adds[i].id, i);
        EXPECT_EQ(adds[i].body, Text(i % 2 ? "Settings/notiffriday" : "Settings/notifsaturday"));
        const std::tm due = LocalAfter(now, adds[i].seconds);
        EXPECT_EQ(due.tm_wday, i % 2 ? 5 : 6);
        EXPECT_EQ(due.tm_hour, 21);
        EXPECT_EQ(due.tm_min, 30);
        if (i > 1) {
            EXPECT_EQ(adds[i].seconds - adds[i - 1].seconds, i % 2 ? 518400 : 691200);
        }
    }

    // Ids 1 to 6 are removed, delivered and pending, before any is added.
    size_t firstWeeklyAdd = 0;
    while (!(calls[firstWeeklyAdd].kind == Call::Kind::Add && calls[firstWeeklyAdd].id == 1))
        ++firstWeeklyAdd;
    for (int id = 1; id <= 6; ++id) {
        int removals = 0;
        for (size_t i = 0; i < firstWeeklyAdd; ++i)
            if ((calls[i].kind == Call::Kind::RemoveDelivered ||
                 calls[i].kind == Call::Kind::RemovePending) &&
                calls[i].id == id)
                ++removals;
        EXPECT_EQ(removals, 2) << id;
    }

    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].name, "AllowNotification");
    const engine::AnalyticsValues expected = {{"Result", true}, {"Platform", std::string("android")}};
    EXPECT_EQ(analytics->events[0].values, expected);

    // Switched on again in the same run (back to the pack screen): nothing more.
    const size_t before = calls.size();
    ASSERT_TRUE(harness->LoadScene("MainMenu"));
    ASSERT_TRUE(harness->LoadScene("Level"));
    harness->Step(200);
    EXPECT_EQ(notifications->calls.size(), before);

    // The next run: the weekly series again, the first reminder not again.
    RunToThePackScreen();
    const auto again = Adds();
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(again[0].id, 1);
}

TEST_F(Reminders, AFailedFirstReminderIsTriedAgainAtTheNextRun) {
    addSucceeds = false;
    RunToThePackScreen();
    EXPECT_FALSE(Settings().HasKey("Notification24hours"));
    EXPECT_TRUE(harness->LogContains("Error with first notification"));
    EXPECT_TRUE(harness->LogContains("Error notif : " + notifications->addError));

    addSucceeds = true;
    RunToThePackScreen();
    const auto adds = Adds();
    ASSERT_FALSE(adds.empty());
    EXPECT_EQ(adds[0].id, 0);
    EXPECT_EQ(Settings().GetInt("Notification24hours"), 1);
}

TEST_F(Reminders, RefusedPermissionStillSchedulesAndReportsFalse) {
    grant = false;
    RunToThePackScreen();
    EXPECT_TRUE(harness->LogContains("Notification not approved"));
    EXPECT_EQ(Adds().size(), 7u);
    ASSERT_EQ(analytics->events.size(), 1u);
    const engine::AnalyticsValues expected = {{"Result", false}, {"Platform", std::string("android")}};
    EXPECT_EQ(analytics->events[0].values, expected);
}

}  // namespace
