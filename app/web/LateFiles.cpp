// The page's side of the files that arrive after the start (assets/
// later.txt): it writes them into the file system once the main menu is up,
// then says so; until then it asks, a few times a second, whether a screen
// wants one of them, and shows that the game waits while one does.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include "engine/Engine.h"
#include "engine/render/Resources.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int fendry_waiting_for_files() {
    return engine::Engine::Current().GetResources().WaitingForFiles() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void fendry_files_arrived() {
    engine::Engine::Current().GetResources().FilesArrived();
}

}  // extern "C"

#endif
