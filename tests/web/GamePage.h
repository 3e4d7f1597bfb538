// The game's page in the browser, as a player's finger sees it: objects are
// found through the page's debug hook (window.fendryDebug, installed only on
// a page opened with the test's own switch "?test-hook"), by their path in
// the scene, and touched at the centre of their rectangle on the canvas. Every
// wait is on a condition with a time-out. The browser test and the web
// benchmark share it.
#pragma once

#include "base/Result.h"
#include "web/WebDriver.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace webtest {

// Paths of the game's screens.
inline constexpr const char* kRosterContent =
    "Canvas/safearea/players_container/Scroll View/Viewport/Content/";
inline constexpr const char* kDashboard = "Canvas/Round5PlayerPanel";
inline constexpr const char* kCardContent = "Canvas/CardView/CardChallenge/CardUp/Content";
inline constexpr const char* kNoContent = "Canvas/NoContent";
inline constexpr const char* kRanking = "Canvas/safearea/Result";

// Script helpers for a function body: `scene` (the hook's answer, null before
// the game runs), `find(path)` and `shown(path)` (the object when active).
extern const std::string kFindScript;

class GamePage {
public:
    // The page is opened with the test's switch, which installs the hook.
    GamePage(Browser& browser, std::string url) : browser(browser), url(WithTestHook(std::move(url))) {}

    // The address with the switch that installs window.fendryDebug.
    static std::string WithTestHook(std::string url);

    // Navigates to the page (or reloads it) and waits for an interactive main
    // menu: window.fendryReady, or the page's window.fendryError as the error.
    engine::Result<void> Open(bool reload = false,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits for the page already loading in the browser's tab to take input,
    // as Open does after navigating.
    engine::Result<void> WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    engine::Result<nlohmann::json> Scene();
    static const nlohmann::json* Find(const nlohmann::json& scene, const std::string& path);
    static bool Shown(const nlohmann::json& scene, const std::string& path);
    static std::string TextOf(const nlohmann::json& scene, const std::string& path);

    // A touch at the centre of an object of a scene answer.
    engine::Result<void> TouchObject(const nlohmann::json& object);
    // Waits until the object is shown and a touch at its centre reaches it, then touches it.
    engine::Result<void> Touch(const std::string& path,
                               std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Touch, at once where a scene answer just taken shows the object
    // touchable: one command fewer.
    engine::Result<void> Touch(const nlohmann::json& scene, const std::string& path,
                               std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits until the object is shown; answers it.
    engine::Result<nlohmann::json> WaitShown(const std::string& path, std::chrono::milliseconds timeout);
    engine::Result<void> WaitScene(const std::string& name,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Taps away what greets a visit to the main menu (the day's warning, a rate prompt).
    engine::Result<void> DismissGreetings();
    // Types each name into the new-player field; waits for its roster row.
    engine::Result<void> AddPlayers(const std::vector<std::string>& names);
    // The names in the roster, top to bottom.
    engine::Result<std::vector<std::string>> RosterNames();
    // From the main menu to the table: the pack screen, the age panel when it
    // comes, packs 0 to 2 on, play.
    engine::Result<void> StartGame();

    Browser& GetBrowser() { return browser; }

    // Called by StartGame while the reminders question is on screen, before
    // it taps Allow; empty: nothing.
    std::function<engine::Result<void>()> onRemindersQuestion;
    // Called by StartGame on the pack screen, its packs on, before it taps
    // play; empty: nothing.
    std::function<engine::Result<void>()> onPackScreen;

private:
    Browser& browser;
    std::string url;
    double canvasLeft = 0;
    double canvasTop = 0;
};

}  // namespace webtest
