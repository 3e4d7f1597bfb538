// The source scan for terms; see SourceTerms.h.
#include "tools/validate-cards/SourceTerms.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "tools/validate-cards/Terms.h"

namespace validate {

namespace fs = std::filesystem;

// Reads the sources line by line and tests each string literal twice: as a placeholder, which goes
// into the caller's set, and as a term, which goes into the returned map. Without an app folder
// both get nothing.
std::map<std::string, std::string> CodeTerms(const fs::path& root, const std::set<std::string>& groups,
                                             std::set<std::string>& placeholders) {
    std::map<std::string, std::string> terms;
    const fs::path dir = root / "app";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return terms;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
            files.push_back(entry.path());
    // emplace keeps the first place found for a term, so sorting makes that place independent of
    // the directory order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Without a "//" this is npos, the largest value, so the loop's test against it lets
            // every quote through.
            const auto comment = line.find("//");
            for (std::size_t open = line.find('"'); open != std::string::npos && open < comment;) {
                const auto close = line.find('"', open + 1);
                if (close == std::string::npos) break;
                const std::string literal = line.substr(open + 1, close - open - 1);
                // Needs at least one character between the braces: "{limit}" is taken, "{}" is
                // not.
                if (literal.size() > 2 && literal.front() == '{' && literal.back() == '}' &&
                    std::all_of(literal.begin() + 1, literal.end() - 1, [](char ch) {
                        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                    }))
                    placeholders.insert(literal);
                // Looks past spaces for a "+" on the same line, which marks the literal as a key
                // prefix rather than a whole term.
                std::size_t after = close + 1;
                while (after < line.size() && line[after] == ' ') ++after;
                const bool continued = after < line.size() && line[after] == '+';
                const auto slash = literal.find('/');
                // "Level/teen" counts only if "Level" is in groups, which keeps most other
                // literals with a slash, such as paths, out of the terms.
                if (!continued && slash != std::string::npos && slash > 0 &&
                    literal.find('\\') == std::string::npos && groups.count(literal.substr(0, slash)))
                    terms.emplace(literal, ShownPath(file, root) + ":" + std::to_string(number));
                open = line.find('"', close + 1);
            }
        }
    }
    return terms;
}

}  // namespace validate
