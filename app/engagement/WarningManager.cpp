/*
 * Compares the stored date with today's local date when the panel is created. On a match the panel
 * is removed at once; otherwise the rate prompt's two settings are reset and the OK button is
 * wired to store the date and remove the panel.
 */
#include "app/engagement/WarningManager.h"

#include <ctime>

#include "app/data/GameData.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"

namespace {
constexpr const char* kDateLastWarning = "dateLastWaring";
}

std::string WarningManager::LocalDate(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&time, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

void WarningManager::Created() {
    engine::Settings& settings = GetEngine().GetSettings();
    const std::string today = LocalDate(GameData::CurrentTime());
    if (settings.HasKey(kDateLastWarning) && settings.GetString(kDateLastWarning) == today) {
        Over();
        return;
    }
    // Until OK stores the date, each creation on the same day resets both values again.
    settings.SetInt("showrateus", 1);
    settings.SetInt("todaygamecount", 0);
    if (engine::Object* ok = Owner().Find("Background/ok_btn")) {
        if (auto* button = ok->GetComponent<engine::Button>()) button->AddListener([this] { clickok(); });
    }
}

void WarningManager::clickok() {
    // Read at the click, so a panel opened before midnight and acknowledged after it counts for
    // the new day.
    GetEngine().GetSettings().SetString(kDateLastWarning, LocalDate(GameData::CurrentTime()));
    Over();
}

void WarningManager::Over() {
    // Hidden at once, so the frame that removes it never shows it.
    Owner().SetActive(false);
    Owner().Destroy();
}
