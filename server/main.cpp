// contentserver: the content server's one program. It serves the app's
// endpoints over HTTPS (serve) and carries the operator's commands: import the
// catalogue, set the soft switch, show statistics. The catalogue is checked
// by validate-cards, a program of its own: it needs the engine's fonts.
#include <cstring>
#include <iostream>
#include <string_view>

#include "server/admin/Dashboard.h"
#include "server/admin/Password.h"
#include "server/cli/Commands.h"

#include "server/http/ServeCommand.h"

namespace {

// Picks one command by the first argument and hands it the rest of the command line; what the
// command returns becomes the exit status of the process. Nothing beyond that first word is parsed
// here, so options and their errors belong to the commands. This usage text and the chain of
// comparisons in main are tied together by hand only: a command added to one must be added to the
// other.
constexpr const char* kUsage =
    "usage: contentserver COMMAND [OPTIONS]\n"
    "\n"
    "Commands (each takes --help):\n"
    "  serve   --db DB --listen HOST:PORT --cert FILE --key FILE [--threads N]\n"
    "          serve the app's endpoints over HTTPS\n"
    "  import  --db DB FILE...\n"
    "          load catalogue files, creating the database when missing\n"
    "  soft    --db DB --app NAME --version V --platform N on|off\n"
    "          switch soft mode for one app, version and platform\n"
    "  stats   --db DB [--top N]\n"
    "          cards per language, pack and round, what each setting gets of them;\n"
    "          most liked and disliked cards\n"
    "  moderation --db DB [hide|show|dismiss ID [--custom]]\n"
    "          list reported and hidden cards; hide or show one, dismiss its reports\n"
    "  migrate --db DB\n"
    "          create the schema or bring it to this program's version\n"
    "  admin-password [--file FILE]\n"
    "          write the hash of the operators' dashboard password\n"
    "\n"
    "The card files and the localisation data that ship together are checked by\n"
    "validate-cards (build/bin/validate-cards --help), a program of its own.\n"
    "\n"
    "DB is an SQLite file (PATH or sqlite:PATH) or a PostgreSQL database\n"
    "(postgresql://USER@HOST:PORT/NAME).\n";

}  // namespace

int main(int argc, char** argv) {
    // With no command the usage goes to the error stream and the status is 2. Asked for with
    // --help it goes to standard output with status 0, so a script can tell the two apart.
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    // Each command sees its own name as argv[0].
    const int subArgc = argc - 1;
    // The same array, one place further on: for 'contentserver stats --db DB' argc is 4, so the
    // command gets 3 arguments with 'stats' first, and the list still ends with main's null
    // pointer.
    char** subArgv = argv + 1;
    if (command == "serve")
        return server::http::ServeCommand(subArgc, subArgv, server::admin::MakeDashboardHandler);
    if (command == "admin-password")
        return server::admin::AdminPasswordCommand(subArgc, subArgv, std::cin, std::cout, std::cerr);
    if (command == "import") return server::cli::ImportCommand(subArgc, subArgv, std::cout, std::cerr);
    if (command == "soft") return server::cli::SoftCommand(subArgc, subArgv, std::cout, std::cerr);
    // Kept apart from unknown commands so that the message can point to the other program; nothing
    // is checked and the status is 2.
    if (command == "validate") {
        std::cerr << "contentserver: the catalogue is checked by validate-cards, a program of its own "
                     "(build/bin/validate-cards --help)\n";
        return 2;
    }
    if (command == "stats") return server::cli::StatsCommand(subArgc, subArgv, std::cout, std::cerr);
    if (command == "moderation")
        return server::cli::ModerationCommand(subArgc, subArgv, std::cout, std::cerr);
    if (command == "migrate") return server::cli::MigrateCommand(subArgc, subArgv, std::cout, std::cerr);
    std::cerr << "contentserver: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
