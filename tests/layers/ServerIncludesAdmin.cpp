// Compiled by the layering tests (tests/CMakeLists.txt), never linked: the
// operators' dashboard is a layer above the server's, so with the server's
// include folders this include must not be found; with the dashboard's own
// it must compile.
#include "server/admin/Dashboard.h"
