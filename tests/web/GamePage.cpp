// The game's page driven by touch; see GamePage.h.
#include "web/GamePage.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace webtest {

// Put in front of the other scripts, so they can use scene, find and shown. The pieces join
// without line breaks, which is why each statement ends in its own semicolon. Until the page has
// fendryDebug, scene is null and shown gives null instead of throwing; an inactive object also
// counts as not shown.
const std::string kFindScript =
    "const scene = window.fendryDebug ? window.fendryDebug.scene() : null;"
    "const find = p => scene && scene.objects.find(o => o.path === p);"
    "const shown = p => { const o = find(p); return o && o.active ? o : null; };";

// An address that already has a query gets "&": "/play" becomes "/play?test-hook", and "/play?a=1"
// becomes "/play?a=1&test-hook".
std::string GamePage::WithTestHook(std::string url) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "test-hook";
}

engine::Result<void> GamePage::Open(bool reload, std::chrono::milliseconds timeout) {
    auto went = reload ? browser.Reload() : browser.Navigate(url);
    if (!went) return went;
    return WaitReady(timeout);
}

// Must succeed before any touch, because it also measures where the canvas sits. The script
// answers both when the page is ready and when it has reported an error, so a failed start ends
// the wait early rather than using up the timeout.
engine::Result<void> GamePage::WaitReady(std::chrono::milliseconds timeout) {
    auto ready = browser.WaitFor(
        "return window.fendryReady || (window.fendryError && [window.fendryError, "
        "window.fendryErrorDetail]);",
        json::array(), timeout, "the main menu (window.fendryReady)");
    if (!ready) return engine::Error{ready.ErrorText()};
    // An error arrives as a pair of message and detail, which is not equal to true; the whole pair
    // goes into the error text.
    if (ready.Value() != true) return engine::Error{"the page reported: " + ready.Value().dump()};
    // Object positions are relative to the canvas while taps are relative to the viewport. The
    // offset is kept until the next WaitReady, so a canvas that moves needs measuring again.
    auto offset = browser.Execute(
        "const r = document.querySelector('canvas').getBoundingClientRect(); return [r.left, r.top];");
    if (!offset) return engine::Error{offset.ErrorText()};
    canvasLeft = offset.Value()[0].get<double>();
    canvasTop = offset.Value()[1].get<double>();
    return {};
}

// Without fendryDebug the object list is empty, so Find and its callers see missing objects rather
// than a failure.
engine::Result<json> GamePage::Scene() {
    return browser.Execute("return window.fendryDebug ? window.fendryDebug.scene() : {objects: []};");
}

// The result points into scene, so it must not outlive it; null means no match. Each object must
// have a "path", since a const lookup cannot add a missing key.
const json* GamePage::Find(const json& scene, const std::string& path) {
    if (!scene.contains("objects")) return nullptr;
    for (const json& object : scene["objects"]) {
        if (object["path"] == path) return &object;
    }
    return nullptr;
}

bool GamePage::Shown(const json& scene, const std::string& path) {
    const json* object = Find(scene, path);
    return object && (*object)["active"].get<bool>();
}

// Gives an empty string both for a missing object and for one without text. It ignores whether the
// object is active.
std::string GamePage::TextOf(const json& scene, const std::string& path) {
    const json* object = Find(scene, path);
    return object && object->contains("text") ? (*object)["text"].get<std::string>() : std::string();
}

// Taps the middle of the object: with the canvas at 10, x 100 and w 40, the tap lands at 10 + 100
// + 20 = 130.
engine::Result<void> GamePage::TouchObject(const json& object) {
    const double x = canvasLeft + object["x"].get<double>() + object["w"].get<double>() / 2;
    const double y = canvasTop + object["y"].get<double>() + object["h"].get<double>() / 2;
    return browser.Tap(x, y);
}

// The wait returns the object itself, so the tap uses the position from the same look at the scene
// that found it touchable.
engine::Result<void> GamePage::Touch(const std::string& path, std::chrono::milliseconds timeout) {
    // As a person pauses after a tap that closed something, before the next.
    auto object = browser.WaitFor(
        kFindScript + "const o = shown(arguments[0]); return o && o.hit && !scene.closeGuard ? o : null;",
        json::array({path}), timeout, path + " to be touchable");
    if (!object) return engine::Error{object.ErrorText()};
    return TouchObject(object.Value());
}

// Saves a wait when the caller's snapshot already has the object active and hit. The tap then uses
// the snapshot's position, so pass a scene that was just read; otherwise it falls back to polling.
engine::Result<void> GamePage::Touch(const json& scene, const std::string& path,
                                     std::chrono::milliseconds timeout) {
    const json* object = Find(scene, path);
    if (object && object->value("active", false) && object->value("hit", false)) return TouchObject(*object);
    return Touch(path, timeout);
}

engine::Result<json> GamePage::WaitShown(const std::string& path, std::chrono::milliseconds timeout) {
    return browser.WaitFor(kFindScript + "return shown(arguments[0]);", json::array({path}), timeout,
                           path + " to show");
}

engine::Result<void> GamePage::WaitScene(const std::string& name, std::chrono::milliseconds timeout) {
    auto reached = browser.WaitFor(kFindScript + "return scene && scene.scene === arguments[0];",
                                   json::array({name}), timeout, "the scene " + name);
    if (!reached) return engine::Error{reached.ErrorText()};
    return {};
}

// Neither greeting has to appear: a wait that runs out just moves on, costing about two seconds
// when both are absent. Only a failed tap is an error.
engine::Result<void> GamePage::DismissGreetings() {
    // The warning grows in after the menu starts: give it a moment to show.
    if (WaitShown("Canvas/Warning/Background/ok_btn", 1500ms))
        if (auto tapped = Touch("Canvas/Warning/Background/ok_btn"); !tapped) return tapped;
    if (WaitShown("Persistent/Alert/Negative", 500ms))
        if (auto tapped = Touch("Persistent/Alert/Negative"); !tapped) return tapped;
    return {};
}

engine::Result<void> GamePage::AddPlayers(const std::vector<std::string>& names) {
    auto before = RosterNames();
    if (!before) return engine::Error{before.ErrorText()};
    // New rows are numbered after the existing ones: with two players present, the first new name
    // is expected in Player3.
    std::size_t row = before.Value().size();
    for (const std::string& name : names) {
        if (auto tapped = Touch("Canvas/safearea/FieldNewPlayer"); !tapped) return tapped;
        if (auto typed = browser.Type(name + "\xEE\x80\x87"); !typed) return typed;  // the name, then Enter
        ++row;
        const std::string label = std::string(kRosterContent) + "Player" + std::to_string(row) + "/Text";
        // Empty text is falsy in the script, so a row that shows before its name is filled in
        // keeps the wait going.
        auto added = browser.WaitFor(kFindScript + "const o = shown(arguments[0]); return o && o.text;",
                                     json::array({label}), 10s, "the roster row of " + name);
        if (!added) return engine::Error{added.ErrorText()};
        if (added.Value() != name)
            return engine::Error{"the roster row of " + name + " reads " + added.Value().dump()};
    }
    return {};
}

// Reads all rows from one snapshot, counting from Player1 and stopping at the first that is not
// shown. An empty roster gives an empty list.
engine::Result<std::vector<std::string>> GamePage::RosterNames() {
    auto scene = Scene();
    if (!scene) return engine::Error{scene.ErrorText()};
    std::vector<std::string> names;
    const std::string prefix = kRosterContent;
    for (int row = 1;; ++row) {
        const std::string label = prefix + "Player" + std::to_string(row) + "/Text";
        if (!Shown(scene.Value(), label)) break;
        names.push_back(TextOf(scene.Value(), label));
    }
    return names;
}

engine::Result<void> GamePage::StartGame() {
    if (auto tapped = Touch("Canvas/safearea/gamestart_btn"); !tapped) return tapped;
    if (auto level = WaitScene("Level"); !level) return level;
    // The age panel on the first visit; then, once the age is known, the
    // reminders' permission.
    auto first = browser.WaitFor(kFindScript +
                                     "if (shown('Canvas/AgePanel/Background/adult')) return 'age';"
                                     "const play = shown('Canvas/safearea/HeaderBackground/play_btn');"
                                     "return play && play.hit ? 'packs' : null;",
                                 json::array(), 15s, "the age panel or the packs");
    if (!first) return engine::Error{first.ErrorText()};
    // The script checks the age panel first, so it wins even if the play button is already there
    // behind it.
    if (first.Value() == "age")
        if (auto tapped = Touch("Canvas/AgePanel/Background/adult"); !tapped) return tapped;
    if (WaitShown("Persistent/Alert/Positive", 1500ms)) {
        // Runs while the question is still on screen, before it is accepted.
        if (onRemindersQuestion)
            if (auto done = onRemindersQuestion(); !done) return done;
        if (auto tapped = Touch("Persistent/Alert/Positive"); !tapped) return tapped;
    }

    const std::string packs = "Canvas/safearea/Pack_Container/Scroll View/Viewport/Content/pack_";
    for (int id : {0, 1, 2}) {
        const std::string light = packs + std::to_string(id) + "/MainLight";
        auto shown = WaitShown(light, 10s);
        if (!shown) return engine::Error{"the pack screen has no pack " + std::to_string(id)};
        // A pack that is already lit is not tapped, so the loop ends with all three lit whatever
        // state they started in.
        if (shown.Value().value("sprite", "") == "UI/LightOn") continue;
        if (auto tapped = Touch(packs + std::to_string(id)); !tapped) return tapped;
        auto on = browser.WaitFor(
            kFindScript + "const o = shown(arguments[0]); return o && o.sprite === 'UI/LightOn';",
            json::array({light}), 5s, "pack " + std::to_string(id) + " to switch on");
        if (!on) return engine::Error{on.ErrorText()};
    }
    // Runs with the packs lit and before play is tapped, so the pack screen is still up.
    if (onPackScreen)
        if (auto done = onPackScreen(); !done) return done;
    if (auto tapped = Touch("Canvas/safearea/HeaderBackground/play_btn"); !tapped) return tapped;
    return WaitScene("Gameplay");
}

}  // namespace webtest
