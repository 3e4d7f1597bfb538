// The game nights for the page's calendar offer: the label of the offer in
// the game's language, and the iCalendar file of the six weekly reminders
// counted from now, as the weekly series would schedule them.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <ctime>
#include <string>

#include "app/engagement/GameNights.h"
#include "engine/Engine.h"
#include "engine/platform/Localization.h"

namespace {

std::string& Answer() {
    static std::string answer;
    return answer;
}

}  // namespace

extern "C" {

// Texts valid until the next call of either.
EMSCRIPTEN_KEEPALIVE const char* fendry_game_nights_label() {
    Answer() = engine::Engine::Current().GetLocalization().Text("Notifications/Calendar");
    return Answer().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* fendry_game_nights_calendar() {
    engine::Localization& texts = engine::Engine::Current().GetLocalization();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Answer() = GameNightsCalendar(
        WeeklyGameNights(now, local, texts.Text("AppName"), texts.Text("Settings/notiffriday"),
                         texts.Text("Settings/notifsaturday")),
        now);
    return Answer().c_str();
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
