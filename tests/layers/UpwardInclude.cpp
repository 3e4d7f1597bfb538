// Compiled by the layering tests (tests/CMakeLists.txt), never linked: with
// the core layer's include folders this include must not be found; with the
// user interface layer's own it must compile.
#include "engine/ui/Button.h"
