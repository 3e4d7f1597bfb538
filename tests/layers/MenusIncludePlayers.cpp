// Compiled by the layering tests (tests/CMakeLists.txt), never linked: the
// menus and the players' screens are side by side, neither above the other,
// so with the menus' include folders this include must not be found; with
// the players' own it must compile.
#include "app/players/PlayerManager.h"
