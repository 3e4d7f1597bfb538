// `contentserver serve`: runs the HTTPS content server until SIGINT or
// SIGTERM, then stops gracefully and returns 0.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "server/http/Router.h"
#include "server/storage/Location.h"

namespace server::http {

// What the operators' dashboard starts from (serve --admin-listen).
struct AdminSetup {
    std::string passwordFile;
    storage::DbLocation db;
    std::function<void(std::string_view line)> log;  // standard error's writer
};
// Makes the dashboard's request handler, or says why it cannot start. The
// dashboard is a library above this one (server/admin); main() hands it in.
using AdminHandlerMaker = std::function<base::Result<RequestHandler>(const AdminSetup& setup)>;

// argv[0] is "serve"; the options follow. Returns the process exit code:
// 0 after a graceful stop or --help, 2 for bad arguments, 1 when the server
// cannot start (database, certificate, address).
// `admin` serves --admin-listen; without it that option is refused.
int ServeCommand(int argc, char** argv, const AdminHandlerMaker& admin = {});

}  // namespace server::http
