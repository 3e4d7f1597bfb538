// Command line parsing; see CommandLine.h.
#include "base/CommandLine.h"

#include <algorithm>

namespace base {

std::optional<std::string> CommandLine::Option(std::string_view name) const {
    if (auto it = options.find(name); it != options.end()) return it->second;
    return std::nullopt;
}

bool CommandLine::Flag(std::string_view name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

Result<CommandLine> ParseCommandLine(int argc, char** argv, const CommandLineGrammar& grammar) {
    auto named = [](const std::vector<std::string>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            line.help = true;
            return line;
        }
        // A single dash or a bare -- makes a word: -x and -- are kept when the grammar takes
        // words, else refused.
        if (!arg.starts_with("--") || arg == "--") {
            if (!grammar.words) return Error{"unexpected argument \"" + std::string(arg) + "\""};
            line.words.emplace_back(arg);
            continue;
        }
        std::string name(arg.substr(2));
        std::optional<std::string> value;
        // Only the first = splits, so --db=a=b gives db the value a=b, and --db= gives it an empty
        // value, which still counts as given.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // A flag written with a value, such as --headless=1, falls through and is refused as
        // unknown unless the name is also an option.
        if (named(grammar.flags, name) && !value) {
            line.flags.push_back(name);
            continue;
        }
        if (!named(grammar.options, name)) return Error{"unknown option --" + name};
        if (!value) {
            if (i + 1 >= argc) return Error{"--" + name + " needs a value"};
            // Takes the next argument whatever it looks like, so --db --headless stores --headless
            // as the value; stepping i keeps it from being read again.
            value = argv[++i];
        }
        if (line.options.count(name) && !grammar.laterOptionWins)
            return Error{"--" + name + " is given twice"};
        line.options[name] = *value;
    }
    return line;
}

}  // namespace base
