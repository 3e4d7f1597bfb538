/*
 * Passes notifications to the page's JavaScript and logs those that could not be shown. The
 * JavaScript side keeps the shown notifications in a table on Module, keyed by id, which is how a
 * repeated Show() replaces the earlier one and Close() finds it. Nothing is queued for a second
 * try.
 */
#include "engine/platform/browser/BrowserShower.h"

#include <emscripten/emscripten.h>

#include "engine/platform/Log.h"

namespace engine {
namespace {

// 1 shown; 0 not permitted (asked now if the user has not answered); -1 the
// browser has no notifications.
// clang-format off
EM_JS(int, fendry_notify_show, (int id, const char* title, const char* body), {
    if (typeof Notification === "undefined") return -1;
    if (Notification.permission !== "granted") {
        // The user's answer arrives after this call has returned, so the current notification
        // still counts as not shown. After a refusal the permission is "denied" and is not asked
        // for again.
        if (Notification.permission === "default" && Notification.requestPermission) {
            try { Notification.requestPermission(); } catch (e) {}
        }
        return 0;
    }
    var shown = Module.fendryNotifications || (Module.fendryNotifications = {});
    if (shown[id]) shown[id].close();
    try {
        shown[id] = new Notification(UTF8ToString(title), { body: UTF8ToString(body), tag: "fendry-" + id });
    } catch (e) {
        return -1;
    }
    return 1;
});

// Closing an id that was not shown, or was closed already, does nothing.
EM_JS(void, fendry_notify_close, (int id), {
    var shown = Module.fendryNotifications;
    if (shown && shown[id]) { shown[id].close(); delete shown[id]; }
});
// clang-format on

}  // namespace

BrowserShower::BrowserShower(const std::string& appName, Log& log) : log(log) {
    (void)appName;  // the browser names the page as the sender
}

void BrowserShower::Show(int id, const std::string& title, const std::string& body) {
    const int shown = fendry_notify_show(id, title.c_str(), body.c_str());
    if (shown == 1) return;
    log.Write(
        "Notification " + std::to_string(id) + " not shown: " +
        (shown == 0 ? "the browser has not allowed notifications" : "the browser has no notifications"));
}

void BrowserShower::Close(int id) {
    fendry_notify_close(id);
}

}  // namespace engine
