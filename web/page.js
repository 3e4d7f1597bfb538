// Starts the game in the page: checks for WebAssembly and WebGL, makes sure
// only one tab of this site plays, downloads the program and its files with
// a loading bar, mounts the data folder on IndexedDB and copies the stored
// files in before the game starts, and points the game at the content server
// that served this page. Sets window.fendryReady once the main menu takes
// input, or window.fendryError with the player's words for why it could not
// (window.fendryErrorDetail keeps the browser's own).
//
// Switches in the page's address: "?developer" (or localStorage
// "fendry-developer" = "1") turns the developer setting on, which also lets
// the game's log lines into the console; "?test-hook" installs the browser
// test's window.fendryDebug.
(function () {
  "use strict";
  var loading = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var text = document.getElementById("loading-text");
  var failure = document.getElementById("failure");
  var elsewhere = document.getElementById("elsewhere");
  var canvas = document.getElementById("canvas");
  var ready = false;
  var failed = false;

  // The names the build's files are served under (they carry their content's
  // hash); a file the build did not rename keeps its own.
  var files = window.fendryPage.files || {};
  function served(name) { return files[name] || name; }

  var query = new URLSearchParams(window.location.search);
  function storedFlag(key) {
    try { return window.localStorage.getItem(key) === "1"; } catch (e) { return false; }
  }
  var developer = query.has("developer") || storedFlag("fendry-developer");
  var testHook = query.has("test-hook");
  // Developer lines (the game's log, the page's own notes) reach the console
  // only with the developer setting on.
  function note() {
    if (developer) console.log.apply(console, arguments);
  }

  // What the player reads when the game cannot run.
  var says = {
    noWasm: "This browser cannot run the game. Open this page in an up-to-date browser.",
    noWebGL: "This browser cannot draw the game: its 3D graphics (WebGL) are switched off or missing. " +
             "Switch them on in the browser's settings, or open this page in an up-to-date browser.",
    download: "The game could not be downloaded. Check the connection and reload the page.",
    start: "The game could not start. Reload the page to try again.",
    stopped: "The game stopped. Reload the page to play on."
  };

  function fail(message, detail) {
    if (failed || ready) return;
    failed = true;
    window.fendryError = message;
    window.fendryErrorDetail = detail ? String(detail) : "";
    if (detail) note("fendry:", detail);
    loading.hidden = true;
    elsewhere.hidden = true;
    document.getElementById("failure-text").textContent = message;
    failure.hidden = false;
  }

  // The loading bar: the bytes that arrived of the program (wasm) and of
  // the files (data), unpacked as the browser hands them over, against the
  // unpacked sizes the build wrote into the page. It stops short of the end
  // until the main menu takes taps.
  var sizes = window.fendryPage.sizes || {};
  var arrived = { wasm: 0, data: 0 };
  function show() {
    var whole = (sizes["fendry.wasm"] || 0) + (sizes["fendry.data"] || 0);
    var done = whole ? (arrived.wasm + arrived.data) / whole : 0;
    fill.style.width = (ready ? 100 : Math.round(100 * Math.min(0.97, done))) + "%";
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail(says.noWasm, "no WebAssembly");
    return;
  }
  // The game draws with WebGL; asked of a canvas of its own, so the game's
  // stays free for the context SDL makes.
  var probe = document.createElement("canvas");
  if (!(probe.getContext("webgl2") || probe.getContext("webgl"))) {
    fail(says.noWebGL, "no WebGL context");
    return;
  }

  // No page scroll, zoom or context menu from touches on the game.
  ["touchmove", "gesturestart", "gesturechange"].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  window.addEventListener("error", function (e) {
    fail(says.start, e.message || "an error in the page");
  });
  window.addEventListener("unhandledrejection", function (e) {
    fail(says.start, (e.reason && e.reason.message) || e.reason || "a rejected promise");
  });

  function downloadError(message) {
    var error = new Error(message);
    error.download = true;
    return error;
  }
  // Counts the bytes of an answer as they arrive (its own copy of the body).
  function countBytes(response, report) {
    if (!response.body || !response.body.getReader) return;
    var reader = response.body.getReader();
    var received = 0;
    function next() {
      reader.read().then(function (step) {
        if (step.done) return;
        received += step.value.length;
        report(received);
        next();
      }, function () {});
    }
    next();
  }
  // The module compiled while it downloads (and kept compiled by the
  // browser for the next start); from its bytes where the browser cannot.
  function instantiateModule(url, imports) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw downloadError(url + " answered HTTP " + response.status);
      countBytes(response.clone(), function (n) { arrived.wasm = n; show(); });
      if (typeof WebAssembly.instantiateStreaming === "function") {
        return WebAssembly.instantiateStreaming(response, imports);
      }
      return response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
    }, function () {
      throw downloadError(url + " could not be downloaded (no answer)");
    });
  }

  // Typing: while a field of the game has the focus, the page's hidden field
  // takes the keys (so a phone shows its keyboard) and hands the text to the
  // game. It always holds one space, so that Backspace on an "empty" field
  // still arrives as an edit; the keys never reach SDL's own listeners, or a
  // desktop keyboard would type every character twice.
  var typing = document.getElementById("typing");
  var typingOn = false;
  function resetTyping() {
    typing.value = " ";
    try { typing.setSelectionRange(1, 1); } catch (e) {}
  }
  function stop(e) { e.stopPropagation(); }
  typing.addEventListener("keydown", function (e) {
    e.stopPropagation();
    if (e.key === "Enter" || e.keyCode === 13) {
      e.preventDefault();
      Module._fendry_typed_key(0);
    }
  });
  typing.addEventListener("keypress", stop);
  typing.addEventListener("keyup", stop);
  typing.addEventListener("input", function () {
    var value = typing.value;
    if (value.length === 0) {
      Module._fendry_typed_key(1);
    } else {
      var text = value.charAt(0) === " " ? value.slice(1) : value;
      if (text) {
        var ptr = Module.stringToNewUTF8(text);
        Module._fendry_typed_text(ptr);
        Module._free(ptr);
      }
    }
    resetTyping();
  });
  typing.addEventListener("blur", function () {
    // A tap on the game's canvas leaves the field; the game decides whether
    // its own field keeps the focus, and asks again if so.
    if (typingOn) setTimeout(function () { if (typingOn) typing.focus({ preventScroll: true }); }, 0);
  });
  // A phone opens its keyboard only for a focus given inside the handler of
  // the tap itself (iOS refuses one from a later frame): a tap that ends on
  // one of the game's fields focuses the hidden field at once. The game then
  // confirms (or takes it back) in its next frame.
  function focusForTap(x, y) {
    if (!ready || !Module._fendry_field_at) return;
    var r = canvas.getBoundingClientRect();
    if (Module._fendry_field_at(x - r.left, y - r.top)) {
      resetTyping();
      typing.focus({ preventScroll: true });
    }
  }
  // The browser's back (a phone's back gesture) is the game's back key, as a
  // phone's back button is: while the game runs the page keeps a history
  // entry of its own, and a back that leaves it hands the key to the game
  // (which goes back from its topmost panel, or asks whether to leave the
  // game) and puts the entry back. A browser may pass over an entry that a
  // page added without a touch, so a tap puts it back too.
  var backArmed = !!(window.history.state && window.history.state.fendryBack);  // a reload stays on it
  function armBack() {
    if (backArmed || !ready || lostFlag) return;
    backArmed = true;
    try { window.history.pushState({ fendryBack: true }, ""); } catch (e) { backArmed = false; }
  }
  window.addEventListener("popstate", function (e) {
    if (e.state && e.state.fendryBack) {  // forward onto the entry again
      backArmed = true;
      return;
    }
    if (!backArmed) return;
    backArmed = false;
    if (!ready || lostFlag) return;
    Module._fendry_back();
    armBack();
  });

  window.addEventListener("touchend", function (e) {
    var t = e.changedTouches && e.changedTouches[0];
    if (t) focusForTap(t.clientX, t.clientY);
    armBack();
  });
  window.addEventListener("mouseup", function (e) {
    focusForTap(e.clientX, e.clientY);
    armBack();
  });

  // One tab plays: the others say so and offer to play there instead, which
  // takes the game over (the tab that played stops saving at once), so two
  // copies never overwrite each other's saved players and packs. The Web
  // Locks API where there is one; otherwise the tabs ask each other over a
  // BroadcastChannel.
  var lockName = "fendry-game";
  var takeOverKey = "fendry-play-here";
  var lostFlag = false;
  function takeOverAsked() {
    try {
      var asked = window.sessionStorage.getItem(takeOverKey) === "1";
      window.sessionStorage.removeItem(takeOverKey);
      return asked;
    } catch (e) {
      return false;
    }
  }
  function showElsewhere(text) {
    loading.hidden = true;
    document.getElementById("elsewhere-text").textContent = text;
    elsewhere.hidden = false;
    window.fendryElsewhere = true;
  }
  document.getElementById("elsewhere-play").addEventListener("click", function () {
    try { window.sessionStorage.setItem(takeOverKey, "1"); } catch (e) {}
    window.location.reload();
  });
  // This tab no longer plays: nothing it holds is written any more.
  function lost() {
    if (lostFlag) return;
    lostFlag = true;
    ready = false;
    if (typingOn) typing.blur();
    if (window.Module && Module.pauseMainLoop) Module.pauseMainLoop();
    note("fendry: the game was taken over by another tab");
    showElsewhere("The game is now open in another tab. Play here instead? That tab then stops.");
  }
  function whenPlaying(start) {
    var takeOver = takeOverAsked();
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request(lockName, takeOver ? { steal: true } : { ifAvailable: true }, function (lock) {
        if (!lock) {
          showElsewhere("The game is already open in another tab. Play here instead? That tab then stops.");
          return undefined;
        }
        start();
        return new Promise(function () {});  // held while this tab lives
      }).catch(lost);
      return;
    }
    if (typeof BroadcastChannel !== "function") { start(); return; }
    var channel = new BroadcastChannel(lockName);
    var playing = false;
    var answered = false;
    channel.onmessage = function (e) {
      var m = e.data || {};
      if (m.ask && playing) channel.postMessage({ playing: true });
      if (m.playing && !playing) answered = true;
      if (m.takeOver && playing) { playing = false; lost(); }
    };
    function begin() { playing = true; start(); }
    if (takeOver) {
      channel.postMessage({ takeOver: true });
      begin();
      return;
    }
    channel.postMessage({ ask: true });
    setTimeout(function () {
      if (answered) {
        showElsewhere("The game is already open in another tab. Play here instead? That tab then stops.");
      } else {
        begin();
      }
    }, 250);
  }

  var calendar = document.getElementById("calendar");
  calendar.addEventListener("click", function () {
    var file = new Blob([Module.UTF8ToString(Module._fendry_game_nights_calendar())], { type: "text/calendar" });
    var link = document.createElement("a");
    link.href = URL.createObjectURL(file);
    link.download = "fendry-game-nights.ics";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  });

  // The game asks (window.fendryKeepAwake) for the screen to stay on while
  // a game runs. The browser drops a screen wake lock whenever the page is
  // hidden, so it is asked for again each time the page shows again.
  function keepAwakeWhenAsked() {
    var wanted = false;
    var held = null;
    var asking = false;
    function take() {
      if (!wanted || held || asking || document.visibilityState !== "visible") return;
      if (!navigator.wakeLock || !navigator.wakeLock.request) return;
      asking = true;
      navigator.wakeLock.request("screen").then(function (lock) {
        asking = false;
        if (!wanted) { lock.release(); return; }
        held = lock;
        lock.addEventListener("release", function () { if (held === lock) held = null; });
      }, function (e) {
        asking = false;
        note("fendry: the screen may sleep:", e && e.message);
      });
    }
    window.fendryKeepAwake = function (awake) {
      wanted = awake;
      if (awake) { take(); return; }
      if (held) { var lock = held; held = null; lock.release(); }
    };
    document.addEventListener("visibilitychange", take);
  }

  var origin = window.location;
  var port = origin.port || (origin.protocol === "http:" ? "80" : "443");
  var config = [
    "# Written by the page: the content server is the one that served it.",
    "content_host = " + origin.hostname + ":" + port,
    "store_url = " + window.fendryPage.storeUrl,
    "support_base = " + window.fendryPage.supportBase,
    developer ? "developer = 1" : "",
    ""
  ].join("\n");

  // The worker that keeps the build for a start without the network and
  // shows the reminders; registered once the late files are in (it then
  // finds every file in the HTTP cache rather than download it beside the
  // page, and a worker that cannot keep all of the build keeps none). A
  // browser refuses it for a site whose certificate it does not trust; the
  // page then shows the reminders itself.
  var workerAsked = false;
  function registerWorker() {
    if (workerAsked || !navigator.serviceWorker || !navigator.serviceWorker.register) return;
    workerAsked = true;
    navigator.serviceWorker.register("sw.js").catch(function (e) {
      note("fendry: no service worker:", e && e.message);
    });
  }

  // The files the main menu does not draw (the card art, the symbol font)
  // come in fendry-later.data, fetched once the menu is up; assets/later.txt
  // lists them in the package's order, "<bytes> <path>" a line. Until they
  // are written, a screen that asks for one makes the game wait, and the
  // page shows the loading bar over it (on the late bytes) until they are.
  function fetchLateFiles() {
    var FS = Module.FS;
    var list = "";
    try { list = FS.readFile("/assets/later.txt", { encoding: "utf8" }); } catch (e) {}
    var entries = list.split("\n").filter(Boolean).map(function (line) {
      var space = line.indexOf(" ");
      return { size: Number(line.slice(0, space)), path: "/assets/" + line.slice(space + 1) };
    });
    if (!entries.length) { registerWorker(); return; }
    var lateSize = sizes["fendry-later.data"] || 0;
    var lateBytes = 0;
    function showLate() {
      fill.style.width = (lateSize ? Math.round(100 * Math.min(1, lateBytes / lateSize)) : 0) + "%";
    }
    var waitShown = false;
    var watch = setInterval(function () {
      var waiting = ready && !lostFlag && Module._fendry_waiting_for_files() === 1;
      if (waiting === waitShown) return;
      waitShown = waiting;
      text.textContent = "Loading…";
      showLate();
      loading.hidden = !waiting;
    }, 100);
    var tries = 0;
    function attempt() {
      fetch(served("fendry-later.data")).then(function (response) {
        if (!response.ok) throw new Error("fendry-later.data answered HTTP " + response.status);
        countBytes(response.clone(), function (n) {
          lateBytes = n;
          if (waitShown) showLate();
        });
        return response.arrayBuffer();
      }).then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        var total = entries.reduce(function (sum, e) { return sum + e.size; }, 0);
        if (total !== bytes.length) throw new Error("fendry-later.data is not the build's (" + bytes.length + " bytes)");
        var at = 0;
        entries.forEach(function (e) {
          FS.mkdirTree(e.path.slice(0, e.path.lastIndexOf("/")));
          FS.writeFile(e.path, bytes.subarray(at, at + e.size));
          at += e.size;
        });
        Module._fendry_files_arrived();
        clearInterval(watch);
        if (waitShown && ready) loading.hidden = true;
        registerWorker();
        window.fendryLateFiles = true;
      }).catch(function (e) {
        // Tried again while the page lives, soon and then less often: a
        // screen that waits for them says so meanwhile.
        note("fendry: the late files did not arrive:", e && e.message);
        setTimeout(attempt, Math.min(30000, 1000 * Math.pow(2, tries)));
        tries += 1;
      });
    }
    attempt();
  }

  function startGame() {
    note("fendry: the developer setting is on; content server " + origin.hostname + ":" + port);
    window.Module = {
      canvas: canvas,
      arguments: ["--data-dir", "/data", "--assets", "/assets"],
      fendryTestHook: testHook,
      print: note,
      printErr: note,
      // fendry.data, asked for by the loader under its plain name.
      locateFile: function (path, prefix) { return (prefix || "") + served(path); },
      // The loader's "(loaded/total)": the bytes of the files so far.
      setStatus: function (status) {
        var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || "");
        if (m) {
          arrived.data = Math.min(Number(m[1]), sizes["fendry.data"] || Number(m[1]));
        } else if (status === "") {
          arrived.data = sizes["fendry.data"] || 0;
        }
        show();
      },
      instantiateWasm: function (imports, done) {
        instantiateModule(served("fendry.wasm"), imports)
          .then(function (result) { done(result.instance, result.module); })
          .catch(function (e) { fail(e && e.download ? says.download : says.start, (e && e.message) || e); });
        return {};
      },
      preRun: [function () {
        var FS = Module.FS;
        text.textContent = "Opening the saved players…";
        FS.writeFile("/fendry.conf", config);
        Module.ENV.FENDRY_CONFIG = "/fendry.conf";
        // A tab that no longer plays copies nothing out: its folder is stale.
        var syncfs = FS.syncfs;
        FS.syncfs = function (populate, callback) {
          if (typeof populate === "function") { callback = populate; populate = false; }
          if (lostFlag && !populate) {
            if (callback) callback(null);
            return;
          }
          syncfs.call(FS, populate, callback);
        };
        FS.mkdir("/data");
        try {
          FS.mount(Module.IDBFS, {}, "/data");
        } catch (e) {
          note("fendry: no lasting storage, the data folder lives in memory:", e);
          return;
        }
        Module.addRunDependency("fendry-data-folder");
        FS.syncfs(true, function (error) {
          if (error) note("fendry: the saved data could not be read:", error);
          Module.removeRunDependency("fendry-data-folder");
        });
      }],
      fendryTyping: function (on) {
        typingOn = on;
        if (on) {
          if (document.activeElement !== typing) {
            resetTyping();
            typing.focus({ preventScroll: true });
          }
        } else {
          typing.blur();
          canvas.focus();
        }
      },
      // The game's reminders question is up (or gone): a closed page shows
      // no reminders, so the nights are offered for the phone's calendar.
      fendryRemindersAsked: function (shown) {
        if (shown) calendar.textContent = Module.UTF8ToString(Module._fendry_game_nights_label());
        calendar.hidden = !shown;
      },
      onFirstFrame: function () {
        if (failed || lostFlag) return;
        ready = true;
        show();
        loading.hidden = true;
        canvas.focus();
        armBack();
        window.fendryReady = true;
        fetchLateFiles();
      },
      onAbort: function (what) {
        fail(says.stopped, what);
      }
    };

    text.textContent = "Loading…";
    var script = document.createElement("script");
    script.src = served("fendry.js");
    script.async = true;
    script.onerror = function () { fail(says.download, "fendry.js could not be downloaded"); };
    document.body.appendChild(script);
  }

  keepAwakeWhenAsked();
  whenPlaying(startGame);
})();
