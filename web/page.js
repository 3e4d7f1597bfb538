// Starts the game in the page: checks for WebAssembly, downloads the program
// and its files with a loading bar, mounts the data folder on IndexedDB and
// copies the stored files in before the game starts, and points the game at
// the content server that served this page. Sets window.fendryReady once the
// main menu takes input, or window.fendryError with the reason it could not.
(function () {
  "use strict";
  var loading = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var text = document.getElementById("loading-text");
  var failure = document.getElementById("failure");
  var canvas = document.getElementById("canvas");
  var ready = false;
  var failed = false;

  function fail(message) {
    if (failed || ready) return;
    failed = true;
    window.fendryError = message;
    loading.hidden = true;
    document.getElementById("failure-text").textContent = message;
    failure.hidden = false;
  }

  // What arrived of the program (wasm) and of the files (data), 0 to 1; the
  // program is the larger part.
  var parts = { wasm: 0, data: 0 };
  function show() {
    var done = 0.6 * parts.wasm + 0.4 * parts.data;
    fill.style.width = Math.round(100 * Math.min(1, done)) + "%";
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run the game: it does not support WebAssembly. " +
         "Open this page in an up-to-date browser.");
    return;
  }

  // No page scroll, zoom or context menu from touches on the game.
  ["touchmove", "gesturestart", "gesturechange"].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  window.addEventListener("error", function (e) {
    fail("The game could not start: " + (e.message || "an error in the page") + ". Reload the page to try again.");
  });
  window.addEventListener("unhandledrejection", function (e) {
    fail("The game could not start: " + ((e.reason && e.reason.message) || e.reason || "a failed download"));
  });

  function fetchWithProgress(url, report) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + " could not be downloaded (HTTP " + response.status + ")");
      var total = Number(response.headers.get("Content-Length")) || 0;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { report(1); return b; });
      }
      var reader = response.body.getReader();
      var chunks = [];
      var received = 0;
      function next() {
        return reader.read().then(function (step) {
          if (step.done) {
            report(1);
            var bytes = new Uint8Array(received);
            var at = 0;
            chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
            return bytes.buffer;
          }
          chunks.push(step.value);
          received += step.value.length;
          // A compressed answer gives the compressed length: stay below 1.
          report(total ? Math.min(0.99, received / total) : Math.min(0.9, received / 4e6));
          return next();
        });
      }
      return next();
    }, function () {
      throw new Error(url + " could not be downloaded (no answer)");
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

  var origin = window.location;
  var port = origin.port || (origin.protocol === "http:" ? "80" : "443");
  var config = [
    "# Written by the page: the content server is the one that served it.",
    "content_host = " + origin.hostname + ":" + port,
    "store_url = " + window.fendryPage.storeUrl,
    "support_base = " + window.fendryPage.supportBase,
    ""
  ].join("\n");

  window.Module = {
    canvas: canvas,
    arguments: ["--data-dir", "/data", "--assets", "/assets"],
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    setStatus: function (status) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || "");
      if (m) {
        parts.data = Number(m[2]) ? Number(m[1]) / Number(m[2]) : 0;
        show();
      } else if (status === "") {
        parts.data = 1;
        show();
      }
    },
    instantiateWasm: function (imports, done) {
      fetchWithProgress("fendry.wasm", function (p) { parts.wasm = p; show(); })
        .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (result) { done(result.instance, result.module); })
        .catch(function (e) { fail("The game could not start: " + (e.message || e)); });
      return {};
    },
    preRun: [function () {
      var FS = Module.FS;
      text.textContent = "Opening the saved players…";
      FS.writeFile("/fendry.conf", config);
      Module.ENV.FENDRY_CONFIG = "/fendry.conf";
      FS.mkdir("/data");
      try {
        FS.mount(Module.IDBFS, {}, "/data");
      } catch (e) {
        console.warn("fendry: no lasting storage, the data folder lives in memory:", e);
        return;
      }
      Module.addRunDependency("fendry-data-folder");
      FS.syncfs(true, function (error) {
        if (error) console.warn("fendry: the saved data could not be read:", error);
        Module.removeRunDependency("fendry-data-folder");
      });
    }],
    fendryTyping: function (on) {
      typingOn = on;
      if (on) {
        resetTyping();
        typing.focus({ preventScroll: true });
      } else {
        typing.blur();
        canvas.focus();
      }
    },
    onFirstFrame: function () {
      if (failed) return;
      ready = true;
      loading.hidden = true;
      canvas.focus();
      window.fendryReady = true;
    },
    onAbort: function (what) {
      fail("The game stopped: " + what);
    }
  };

  text.textContent = "Loading…";
  var script = document.createElement("script");
  script.src = "fendry.js";
  script.async = true;
  script.onerror = function () { fail("The game could not be downloaded (fendry.js). Check the connection and reload."); };
  document.body.appendChild(script);
})();
