// The command lines of our programs (the game, the server's subcommands):
// options that take a value ("--db PATH" or "--db=PATH"), flags that take
// none ("--headless"), -h or --help, and the words that are not options (the
// import command's files).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace base {

// What a command line may hold: the options that take a value, the flags
// that take none, and whether bare words may follow.
struct CommandLineGrammar {
    std::vector<std::string> options;  // names without "--"
    std::vector<std::string> flags;
    bool words = false;
    // Whether an option given again replaces the earlier value (scripts pass
    // defaults first) or is refused.
    bool laterOptionWins = false;
};

struct CommandLine {
    std::map<std::string, std::string, std::less<>> options;
    std::vector<std::string> flags;
    std::vector<std::string> words;
    bool help = false;  // -h or --help; nothing after it is read

    std::optional<std::string> Option(std::string_view name) const;
    bool Flag(std::string_view name) const;
};

// Reads argv[1..argc): argv[0] names the program or command. The errors say
// "unknown option --NAME", "--NAME needs a value", "--NAME is given twice"
// or "unexpected argument \"WORD\"", for the caller to put its name before.
Result<CommandLine> ParseCommandLine(int argc, char** argv, const CommandLineGrammar& grammar);

}  // namespace base
