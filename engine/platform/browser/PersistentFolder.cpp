/*
 * Copies the in-memory data folder out to browser storage, one copy at a time. The per-frame call
 * compares the file write count with the last one seen and starts a copy, or sets a flag if one is
 * running; the script's completion callback then clears the running state and starts the queued
 * copy.
 */
#include "engine/platform/browser/PersistentFolder.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

// How often appended files are copied out even when nothing was replaced.
constexpr double kQuietCopyMs = 5000;

std::uint64_t copiedWrites = 0;
double lastCopyMs = 0;
bool running = false;
bool again = false;
Log* failureLog = nullptr;

// clang-format off
EM_JS(void, fendry_sync_out, (), {
    if (typeof FS === "undefined" || !FS.syncfs) { Module._fendry_persisted(0); return; }
    FS.syncfs(false, function(error) {
        if (error && Module.printErr) Module.printErr("fendry: saving the data folder failed: " + error);
        Module._fendry_persisted(error ? 0 : 1);
    });
});
// clang-format on

void Start() {
    // Set before the script call, because without syncfs the callback runs inside that call and
    // must be able to clear it.
    running = true;
    again = false;
    lastCopyMs = emscripten_get_now();
    fendry_sync_out();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void fendry_persisted(int ok) {
    static bool failedOnce = false;
    if (!ok && !failedOnce && failureLog) {
        failedOnce = true;
        failureLog->Write("Data folder: not saved to the browser's storage (see the console)");
    }
    running = false;
    if (again) Start();
}

void PersistDataFolderIfChanged(Log& log) {
    failureLog = &log;
    const std::uint64_t writes = FileWriteCount();
    const bool changed = writes != copiedWrites;
    const bool quietDue = emscripten_get_now() - lastCopyMs >= kQuietCopyMs;
    if (!changed && !quietDue) return;
    copiedWrites = writes;
    if (running) {
        // Only a real change queues another copy; the quiet interval alone does not.
        again = again || changed;
        return;
    }
    Start();
}

}  // namespace engine
