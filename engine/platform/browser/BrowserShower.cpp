/*
 * Bridges notification calls from C++ to the browser's JavaScript. Show and Close go through a
 * service worker registration where the page has one, else through Notification objects the page
 * keeps by id in Module.fendryNotifications. The tag "fendry-" plus the id ties both together, so
 * Close finds what an earlier Show put up. The worker lookups finish after the C++ call has
 * returned.
 */
#include "engine/platform/browser/BrowserShower.h"

#include <emscripten/emscripten.h>

#include "engine/platform/Log.h"

namespace engine {
namespace {

// 1 shown (or handed to the service worker); 0 not permitted; -1 the
// browser has no notifications.
// clang-format off
EM_JS(int, fendry_notify_show, (int id, const char* title, const char* body), {
    if (typeof Notification === "undefined") return -1;
    if (Notification.permission !== "granted") return 0;
    var heading = UTF8ToString(title);
    var options = { body: UTF8ToString(body), tag: "fendry-" + id, icon: "icons/icon-192.png" };
    var shown = Module.fendryNotifications || (Module.fendryNotifications = {});
    var page = function() {
        // The page's older notification with this id is closed first, since its object is about to
        // be replaced in the map.
        if (shown[id]) shown[id].close();
        try { shown[id] = new Notification(heading, options); } catch (e) {}
    };
    var workers = navigator.serviceWorker;
    if (!workers || !workers.getRegistration) { page(); return 1; }
    workers.getRegistration().then(function(registration) {
        // Returning the promise lets a rejected showNotification reach the catch below, which
        // falls back to the page's own notification.
        if (registration && registration.showNotification) return registration.showNotification(heading, options);
        page();
    }).catch(page);
    return 1;
});

EM_JS(void, fendry_notify_ask, (), {
    if (typeof Notification === "undefined" || Notification.permission !== "default") return;
    try {
        var asked = Notification.requestPermission();
        // Some browsers return no promise here, hence the check; a rejection is swallowed.
        if (asked && asked.catch) asked.catch(function() {});
    } catch (e) {}
});

EM_JS(void, fendry_reminders_asked, (int shown), {
    if (Module.fendryRemindersAsked) Module.fendryRemindersAsked(!!shown);
});

// Tries both routes, because nothing records which one showed the notification.
EM_JS(void, fendry_notify_close, (int id), {
    var shown = Module.fendryNotifications;
    if (shown && shown[id]) { shown[id].close(); delete shown[id]; }
    var workers = navigator.serviceWorker;
    if (!workers || !workers.getRegistration) return;
    workers.getRegistration().then(function(registration) {
        if (!registration || !registration.getNotifications) return;
        return registration.getNotifications({ tag: "fendry-" + id }).then(function(list) {
            list.forEach(function(n) { n.close(); });
        });
    }).catch(function() {});
});
// clang-format on

}  // namespace

BrowserShower::BrowserShower(const std::string& appName, Log& log) : log(log) {
    (void)appName;  // the browser names the page as the sender
}

void BrowserRemindersAsked(bool shown) {
    fendry_reminders_asked(shown ? 1 : 0);
}

void BrowserShower::Allowed() {
    fendry_notify_ask();
}

void BrowserShower::Show(int id, const std::string& title, const std::string& body) {
    // The character pointers are needed only during this call: the script copies both strings
    // before its asynchronous part starts.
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
