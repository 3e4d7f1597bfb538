// The page's service worker. It keeps one build of the page (the page, its
// program, its files, the manifest and icons) so that the game starts
// without the network, and it shows the game's reminders: a phone's browser
// shows a notification only through a worker, and a tap on one brings the
// game's tab forward (or opens the game).
//
// One build at a time: scripts/build-web.sh writes the build's name (a hash
// of its files) and its list of files below, so every build has a worker of
// its own bytes, which the browser installs as soon as it sees it. The new
// worker fetches the whole build into a cache of its own name, takes over at
// once and drops the caches of every other build.
//
// Files named by their content's hash never change under their name: they
// come from the cache first. The page and the few files named otherwise come
// from the network while it answers (so a new build shows at once) and from
// the cache without it. A page therefore never meets a file of another build.
// The content server's requests are not the worker's business.
"use strict";

var build = "@BUILD@";
// Replaced by the build's array of paths, relative to the worker; "./" is the page.
var kept = "@KEPT@";
var cacheName = "fendry-build-" + build;
var cachePrefix = "fendry-build-";
// A page that a hung network has not answered by then comes from the cache.
var networkWaitMs = 4000;

var scope = new URL(self.registration ? self.registration.scope : "./", self.location).href;
function pathOf(url) {
  return url.indexOf(scope) === 0 ? url.slice(scope.length).split(/[?#]/)[0] : null;
}
function hashed(path) {
  return /\.[0-9a-f]{8,64}\.[A-Za-z0-9]+$/.test(path);
}
var keptPaths = {};
if (Array.isArray(kept)) kept.forEach(function (path) { keptPaths[path] = true; });

self.addEventListener("install", function (event) {
  if (!Array.isArray(kept)) return;  // a worker the build did not fill keeps nothing
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return Promise.all(kept.map(function (path) {
      // A hashed file may come from the browser's cache; the rest is asked for again.
      var request = new Request(path, { cache: hashed(path) ? "default" : "no-cache" });
      return fetch(request).then(function (response) {
        if (!response.ok) throw new Error(path + " answered HTTP " + response.status);
        if (path !== "./") return cache.put(path, response);
        // The page must be this worker's build, not a newer one written meanwhile.
        return response.clone().text().then(function (page) {
          if (page.indexOf('content="' + build + '"') < 0) throw new Error("the page is of another build");
          return cache.put("./", response);
        });
      });
    }));
  }).then(function () {
    return self.skipWaiting();
  }).catch(function (error) {
    // Half a build is no build: the next visit tries again.
    return caches.delete(cacheName).then(function () { throw error; });
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(cachePrefix) === 0 && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () {
    return self.clients.claim();
  }));
});

function fromCache(path) {
  return caches.open(cacheName).then(function (cache) { return cache.match(path); });
}

// The network's answer, or the kept copy when the network fails or hangs.
function networkFirst(request, path) {
  return new Promise(function (resolve, reject) {
    var settled = false;
    function useCache(error) {
      if (settled) return;
      fromCache(path).then(function (kept) {
        if (settled) return;
        if (kept) {
          settled = true;
          resolve(kept);
        } else if (error) {
          settled = true;
          reject(error);
        }
      });
    }
    var timer = setTimeout(function () { useCache(null); }, networkWaitMs);
    fetch(request).then(function (response) {
      clearTimeout(timer);
      if (settled) return;
      settled = true;
      resolve(response);
    }, function (error) {
      clearTimeout(timer);
      useCache(error);
    });
  });
}

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET") return;
  var path = pathOf(request.url);
  if (path === null) return;
  if (request.mode === "navigate") {
    if (path !== "" && path !== "index.html") return;
    event.respondWith(networkFirst(request, "./"));
    return;
  }
  if (!keptPaths[path]) return;
  if (hashed(path)) {
    event.respondWith(fromCache(path).then(function (kept) { return kept || fetch(request); }));
  } else {
    event.respondWith(networkFirst(request, path));
  }
});

self.addEventListener("notificationclick", function (event) {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: "window", includeUncontrolled: true }).then(function (tabs) {
    for (var i = 0; i < tabs.length; ++i) {
      if (tabs[i].url.indexOf(scope) === 0 && tabs[i].focus) return tabs[i].focus();
    }
    return self.clients.openWindow ? self.clients.openWindow(scope) : undefined;
  }));
});
