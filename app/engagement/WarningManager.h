// The daily warning on the main menu: a short word on drinking responsibly
// that the group acknowledges once a calendar day. Its check at creation also
// starts a new day for the rate prompt, which is why it must run before the
// roster's start-up (where the prompt is decided).
#pragma once

#include <chrono>
#include <string>

#include "engine/core/Component.h"

class WarningManager : public engine::Component {
public:
    static constexpr const char* TypeName = "WarningManager";

    // The local date of a moment as "yyyy-MM-dd".
    static std::string LocalDate(std::chrono::system_clock::time_point when);

    void Created() override;
    // The panel's OK control: today is acknowledged.
    void clickok();
    // Removes the panel.
    void Over();
};
