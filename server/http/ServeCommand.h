// `contentserver serve`: runs the HTTPS content server until SIGINT or
// SIGTERM, then stops gracefully and returns 0.
#pragma once

namespace server::http {

// argv[0] is "serve"; the options follow. Returns the process exit code:
// 0 after a graceful stop or --help, 2 for bad arguments, 1 when the server
// cannot start (database, certificate, address).
int ServeCommand(int argc, char** argv);

}  // namespace server::http
