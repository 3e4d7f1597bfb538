// The page's service worker. For now it carries the game's reminders: a
// phone's browser shows a notification only through a worker, and a tap on
// one brings the game's tab forward (or opens the game). It keeps no copy of
// the page.
"use strict";

self.addEventListener("install", function () {
  self.skipWaiting();
});

self.addEventListener("activate", function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("notificationclick", function (event) {
  event.notification.close();
  var scope = self.registration.scope;
  event.waitUntil(self.clients.matchAll({ type: "window", includeUncontrolled: true }).then(function (tabs) {
    for (var i = 0; i < tabs.length; ++i) {
      if (tabs[i].url.indexOf(scope) === 0 && tabs[i].focus) return tabs[i].focus();
    }
    return self.clients.openWindow ? self.clients.openWindow(scope) : undefined;
  }));
});
