// The reminder scheduler: one app-wide object ("Persistent/Notification",
// created with the main menu, inactive) that the pack screen switches on once
// the age setting is known. Its start-up runs once a run of the app: it asks
// for permission and then, whatever the answer, schedules the first reminder
// (once in the app's life, until it succeeds) and six weekly Friday and
// Saturday reminders counted from now.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/task/Task.h"

class Notification : public engine::Component {
public:
    static constexpr const char* TypeName = "Notification";

    static constexpr int kFirstId = 0;
    static constexpr std::int32_t kFirstDelay = 86400;
    static constexpr std::int32_t kFridayToSaturday = 691200;  // 8 days
    static constexpr std::int32_t kSaturdayToFriday = 518400;  // 6 days

    // The delay from a local time to the next Friday evening: the Friday of
    // next week on a Friday; 21 hours and now's minutes, or now's time of day
    // from 21 hours on.
    static std::int32_t FirstWeeklyDelay(const std::tm& local);

    // Through this component's engine's notification service.
    void SetupNotification(const std::string& title, const std::string& str, std::int32_t iSec,
                           std::int32_t iId, std::function<void(bool)> action = nullptr);
    void RemoveNotification(std::int32_t id);

    void Created() override;
    void OnDestroyed() override;
    void Update(float deltaSeconds) override;

    void ShowFirstNotification();
    engine::Task ShowWeeklyNotiification();

    // Whether the start-up has run in this run of the app.
    static bool StartedThisRun();
    static void ResetForTests();

private:
    void StartUp();
    void OnPermission(bool granted);

    static Notification* instance;
    static bool startedThisRun;
};
