/*
 * Schedules the reminders through the engine's notification service. Update on the surviving
 * instance runs StartUp, and the permission answer leads to OnPermission, which requests the first
 * reminder if no success is recorded yet and then starts the weekly task. Both kinds go through
 * SetupNotification, which logs a failure and passes the result to an optional action. The first
 * reminder's key is written only from a good result, so a failed request is made again in a later
 * run.
 */
#include "app/engagement/Notification.h"

#include <chrono>

#include "app/data/GameData.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace {
constexpr const char* kFirstScheduledKey = "Notification24hours";
}

Notification* Notification::instance = nullptr;
bool Notification::startedThisRun = false;

std::int32_t Notification::FirstWeeklyDelay(const std::tm& local) {
    // Days to the next Friday, never today: tm_wday is 0 on Sunday.
    static constexpr std::int32_t kDays[7] = {5, 4, 3, 2, 1, 7, 6};
    // On a Wednesday at 18:30 this gives 2 days, then 3 hours are added: 183600 seconds, which is
    // Friday 21:30. At 22:10 no hours are added and the reminder falls at 22:10.
    std::int32_t delay = kDays[local.tm_wday] * 86400;
    if (local.tm_hour <= 20) delay += (21 - local.tm_hour) * 3600;
    return delay;
}

void Notification::SetupNotification(const std::string& title, const std::string& str, std::int32_t iSec,
                                     std::int32_t iId, std::function<void(bool)> action) {
    engine::Engine& engine = GetEngine();
    // The service is the engine's, so its answers come while the engine lives.
    engine.GetNotifications().Add(iId, title, str, iSec,
                                  [&engine, action = std::move(action)](bool ok, const std::string& error) {
                                      if (!ok) engine.GetLog().Write("Error notif : " + error);
                                      if (action) action(ok);
                                  });
}

void Notification::RemoveNotification(std::int32_t id) {
    auto& notifications = GetEngine().GetNotifications();
    notifications.RemoveDelivered(id);
    notifications.RemovePending(id);
}

void Notification::Created() {
    // A later copy destroys its owner and returns before it touches the shared pointer, so the
    // first instance stays in charge across scenes.
    if (instance && instance != this) {
        Owner().Destroy();
        return;
    }
    instance = this;
    Owner().SetSurvivesSceneChange(true);
}

void Notification::OnDestroyed() {
    // The check matters when a duplicate goes away: it must not clear the pointer to the instance
    // that survives.
    if (instance == this) instance = nullptr;
}

bool Notification::StartedThisRun() {
    return startedThisRun;
}

void Notification::ResetForTests() {
    startedThisRun = false;
}

void Notification::Update(float) {
    // Switched on (made active) by the pack screen; the start-up once a run.
    if (!startedThisRun && instance == this) StartUp();
}

void Notification::StartUp() {
    // Set before the request, because the answer may come frames later and Update would otherwise
    // ask again in each of them.
    startedThisRun = true;
    GetEngine().GetNotifications().RequestAuthorization([this](bool granted) {
        // The pointer is static, so it can be compared even when this component is gone; the
        // answer is then dropped.
        if (instance == this) OnPermission(granted);
    });
}

void Notification::OnPermission(bool granted) {
    engine::Engine& engine = GetEngine();
    engine.GetLog().Write(granted ? "Notification has been approved" : "Notification not approved");
    if (!engine.GetSettings().HasKey(kFirstScheduledKey)) ShowFirstNotification();
    StartTask(ShowWeeklyNotiification());
    engine.GetAnalytics().CustomEvent("AllowNotification",
                                      {{"Result", granted}, {"Platform", std::string("android")}});
}

void Notification::ShowFirstNotification() {
    engine::Localization& texts = GetEngine().GetLocalization();
    SetupNotification(texts.Text("AppName"), texts.Text("Settings/notiftxt"), kFirstDelay, kFirstId,
                      [&engine = GetEngine()](bool ok) {
                          if (ok) {
                              engine.GetSettings().SetInt(kFirstScheduledKey, 1);
                          } else {
                              engine.GetLog().Write("Error with first notification");
                          }
                      });
}

engine::Task Notification::ShowWeeklyNotiification() {
    // Clears the series left by an earlier run before new delays are set. Id 0, the first
    // reminder, is not touched.
    for (std::int32_t id = 1; id <= 6; ++id) RemoveNotification(id);
    const std::time_t now = std::chrono::system_clock::to_time_t(GameData::CurrentTime());
    std::tm local{};
    localtime_r(&now, &local);
    std::int32_t delay = FirstWeeklyDelay(local);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Translated at each request, in the language of that moment.
        engine::Localization& texts = GetEngine().GetLocalization();
        SetupNotification(texts.Text("AppName"), texts.Text("Settings/notiffriday"), delay, 2 * i + 1);
        co_await engine::Delay(0.5f);
        // Eight days after a Friday is the Saturday of the next week, and six days after that is a
        // Friday again: from Friday the 6th the series goes on to the 14th, 20th and 28th.
        delay += kFridayToSaturday;
        SetupNotification(GetEngine().GetLocalization().Text("AppName"),
                          GetEngine().GetLocalization().Text("Settings/notifsaturday"), delay, 2 * i + 2);
        co_await engine::Delay(0.5f);
        delay += kSaturdayToFriday;
    }
}
