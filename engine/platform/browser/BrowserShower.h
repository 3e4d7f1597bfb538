// Shows a due notification through the page's service worker (a phone's
// browser shows none from the page itself), or the Notification API where
// the page has no worker, when the browser allows it; otherwise the
// notification is dropped with a log line. The browser is asked for the
// permission when the player taps Allow on the game's own question.
#pragma once

#include <string>

namespace engine {

class Log;

class BrowserShower {
public:
    BrowserShower(const std::string& appName, Log& log);
    // The player allowed reminders: asks the browser (while the tap counts as the player's).
    void Allowed();
    void Show(int id, const std::string& title, const std::string& body);
    void Close(int id);

private:
    Log& log;
};

// Tells the page whether the game's reminders question is on screen (the
// page then offers the game nights as a calendar file beside it).
void BrowserRemindersAsked(bool shown);

}  // namespace engine
