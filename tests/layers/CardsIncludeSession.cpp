// Compiled by the layering tests (tests/CMakeLists.txt), never linked: the
// card screens are below the game's session, so with the cards' include
// folders this include must not be found; with the session's it must compile.
#include "app/session/GameManage.h"
