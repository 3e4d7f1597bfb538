// The localisation data and its checks; see Terms.h.
#include "tools/validate-cards/Terms.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/validate-cards/Markup.h"
#include "tools/validate-cards/SourceTerms.h"

namespace validate {

namespace fs = std::filesystem;
using server::catalog::Problem;

const std::vector<std::string>& RequiredTerms() {
    // The lambda runs once, on the first call; later calls return the same list.
    static const std::vector<std::string> terms = [] {
        std::vector<std::string> t = {
            "AppName",
            // Content query, language chooser, support page.
            "Settings/query",
            "Settings/languageflag",
            "Settings/Language support",
            // Reminders.
            "Settings/notiftxt",
            "Settings/notiffriday",
            "Settings/notifsaturday",
            // Rate prompt.
            "RateUs/Title",
            "RateUs/Text",
            "RateUs/Yes",
            "RateUs/No",
            // The daily warning panel.
            "Warning/Title",
            "Warning/Text",
            "Warning/Ok",
            // Answer dashboard.
            "Gameplay/nobody",
            "Gameplay/next",
            "Gameplay/everybody",
            // Game-over ranking.
            "GameOver/shooter singular",
            "GameOver/shooter plural",
            // Leave dialog.
            "quit",
            "back to main",
            "yes",
            "no",
            // Age setting.
            "Level/teen",
            "Level/adult",
        };
        // Adds the numbered keys. The ranges differ: Round and DrinkNumber Info run from 1 to 5,
        // ratedare from 0 to 5, and its soft form only from 0 to 4, so "Gameplay/ratedare5soft" is
        // not required.
        for (int n = 1; n <= 5; ++n) {
            t.push_back("Gameplay/Round" + std::to_string(n));
            t.push_back("Gameplay/DrinkNumber Info" + std::to_string(n));
        }
        for (int n = 0; n <= 5; ++n) t.push_back("Gameplay/ratedare" + std::to_string(n));
        for (int n = 0; n <= 4; ++n) t.push_back("Gameplay/ratedare" + std::to_string(n) + "soft");
        return t;
    }();
    return terms;
}

// Gives the path relative to root, or the path as passed when that fails or leads outside. With
// root "/g", "/g/app/a.cpp" shows as "app/a.cpp", while "/h/a.cpp" would start with ".." and is
// shown whole.
std::string ShownPath(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::path rel = fs::relative(path, root, ec);
    return ec || rel.empty() || *rel.begin() == ".." ? path.string() : rel.string();
}

namespace {

// Makes spellings of a key comparable by dropping spaces, underscores, hyphens and dots and
// lowering the case: "Back_to-Main" and "back to main" both give "backtomain". The slash stays, so
// the group still counts.
std::string Normalised(std::string_view key) {
    std::string out;
    for (char c : key)
        if (c != ' ' && c != '_' && c != '-' && c != '.')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The line on which a key of a JSON object file is written.
int LineOfKey(const std::string& content, const std::string& key) {
    // dump adds the quotes and escapes as JSON writes them. A key the file escapes in another way
    // is not found, and the line is then 0.
    const std::string quoted = nlohmann::json(key).dump();
    std::size_t at = 0;
    while ((at = content.find(quoted, at)) != std::string::npos) {
        // The same quoted text can also be a value, so a match counts only when a colon follows,
        // after optional spaces or tabs.
        std::size_t after = at + quoted.size();
        while (after < content.size() && (content[after] == ' ' || content[after] == '\t')) ++after;
        if (after < content.size() && content[after] == ':')
            return 1 + static_cast<int>(std::count(content.begin(),
                                                   content.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        at += quoted.size();
    }
    return 0;
}

// Adds one file's terms to the language, which may already hold terms from other files. A file
// that is not a JSON object gives one problem and adds nothing.
void ReadTermFile(const fs::path& path, const fs::path& root, Language& language,
                  std::vector<Problem>& problems) {
    const std::string shown = ShownPath(path, root);
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();
    const auto json = nlohmann::json::parse(content, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problems.push_back({shown, 0, "not a JSON object of term -> text"});
        return;
    }
    for (const auto& [key, value] : json.items()) {
        // A value that is not a string is still stored, with empty text and isString false, so
        // that CheckTerms can call it "not a text" instead of missing.
        Term term{shown, LineOfKey(content, key), value.is_string() ? value.get<std::string>() : "",
                  value.is_string()};
        // emplace leaves the earlier entry in place, so the file read first wins and the later one
        // is reported. This is why ReadLanguages settles the order of the files.
        if (auto [it, added] = language.terms.emplace(key, term); !added) {
            problems.push_back({shown, term.line,
                                "term \"" + key + "\" is defined twice (also at " + it->second.file + ":" +
                                    std::to_string(it->second.line) + ")"});
        }
    }
}

// Terms that layouts set on their labels ("Localize" components).
void CollectLayoutTerms(const nlohmann::json& node, const std::string& file,
                        std::map<std::string, std::string>& out) {
    if (node.is_object()) {
        // The contains tests must come before the [] lookups, because reading an absent key of a
        // const object is undefined in nlohmann::json.
        if (node.contains("type") && node["type"] == "Localize" && node.contains("term") &&
            node["term"].is_string())
            out.emplace(node["term"].get<std::string>(), file);
        // Goes into every member, whether or not this object matched, so components are found at
        // any depth. A term used by several layouts keeps the first file.
        for (const auto& [key, value] : node.items()) CollectLayoutTerms(value, file, out);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectLayoutTerms(value, file, out);
    }
}

// Maps each term to the first layout, in sorted order, that uses it. A missing folder gives an
// empty map, and a layout that does not parse adds no terms.
std::map<std::string, std::string> LayoutTerms(const fs::path& root) {
    std::map<std::string, std::string> terms;
    const fs::path dir = root / "assets/layouts";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return terms;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const auto json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_discarded()) CollectLayoutTerms(json, ShownPath(file, root), terms);
    }
    return terms;
}

}  // namespace

// Collects the languages by name, where "fr.json" and the files in a folder "fr" end up in the
// same entry. Only a missing localisation folder ends the reading early; a bad file is reported
// and the others are still read.
std::map<std::string, Language> ReadLanguages(const fs::path& root, std::vector<Problem>& problems) {
    std::map<std::string, Language> languages;
    const fs::path dir = root / "assets/localization";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        problems.push_back({ShownPath(dir, root), 0, "no localisation folder"});
        return languages;
    }
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the reports, and the choice of which
    // duplicate came first, the same from run to run.
    std::sort(entries.begin(), entries.end());
    // The top-level files first: a term a screen's file repeats is the one reported.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const fs::path& p) { return fs::is_regular_file(p); });
    for (const auto& path : entries) {
        if (fs::is_regular_file(path) && path.extension() == ".json") {
            auto& language = languages[path.stem().string()];
            language.name = path.stem().string();
            language.mainFile = ShownPath(path, root);
            ReadTermFile(path, root, language, problems);
        } else if (fs::is_directory(path)) {
            // Finds the entry its top-level file made, or creates one. A folder without JSON files
            // therefore still counts as a language, and CheckTerms will report its wanted terms as
            // missing.
            auto& language = languages[path.filename().string()];
            language.name = path.filename().string();
            // The top-level file, already handled at this point, stays the place where missing
            // terms are reported; the folder stands in only when there is none.
            if (language.mainFile.empty()) language.mainFile = ShownPath(path / "", root);
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) ReadTermFile(file, root, language, problems);
        }
    }
    return languages;
}

// Gathers what is wanted from the required list, the layouts and the code, then holds each
// language against it and against the other languages. The order matters: the keys give the
// groups, the groups steer the source scan, and the scan fills the placeholders that StrayMarkup
// accepts. Returns the number of terms summed over all languages.
int CheckTerms(const fs::path& root, const std::map<std::string, Language>& languages,
               std::vector<Problem>& problems) {
    int count = 0;
    std::map<std::string, std::string> wanted;  // term -> who needs it
    // The first emplace decides the reason shown: a required term keeps its empty one even if a
    // layout uses it too, and a layout comes before the code.
    for (const auto& t : RequiredTerms()) wanted.emplace(t, "");
    for (const auto& [term, file] : LayoutTerms(root)) wanted.emplace(term, file);
    std::set<std::string> every;
    for (const auto& [name, language] : languages)
        for (const auto& [key, term] : language.terms) every.insert(key);
    std::set<std::string> groups;
    // "Level/teen" adds the group "Level"; a key without a slash, such as "quit", adds none.
    for (const auto& key : every)
        if (const auto slash = key.find('/'); slash != std::string::npos && slash > 0)
            groups.insert(key.substr(0, slash));
    std::set<std::string> filled;
    // This call also fills the placeholder set through its last argument, so it has to come before
    // the StrayMarkup checks below.
    for (const auto& [term, where] : CodeTerms(root, groups, filled)) wanted.emplace(term, where);

    // If two wanted terms normalise alike, the first in sorted order is the one suggested.
    std::map<std::string, std::string> byNormal;
    for (const auto& [term, who] : wanted) byNormal.emplace(Normalised(term), term);

    for (const auto& [name, language] : languages) {
        count += static_cast<int>(language.terms.size());
        for (const auto& [term, who] : wanted) {
            if (language.terms.count(term)) continue;
            std::string why = who.empty() ? "" : " (used by " + who + ")";
            problems.push_back({language.mainFile, 0, "term \"" + term + "\" is missing" + why});
        }
        for (const auto& key : every) {
            // Wanted terms were handled by the loop above; leaving them out here avoids reporting
            // the same gap twice. What remains are keys that at least one other language has.
            if (!language.terms.count(key) && !wanted.count(key)) {
                std::string where;
                for (const auto& [other, l] : languages)
                    if (l.terms.count(key)) {
                        where = l.terms.at(key).file;
                        break;
                    }
                problems.push_back(
                    {language.mainFile, 0, "term \"" + key + "\" is missing (" + where + " has it)"});
            }
        }
        for (const auto& [key, term] : language.terms) {
            // The stored text of such a term is empty, so going on would also report it as empty.
            if (!term.isString) {
                problems.push_back({term.file, term.line, "term \"" + key + "\" is not a text"});
                continue;
            }
            const bool blank = term.text.find_first_not_of(" \t\r\n") == std::string::npos;
            if (blank) problems.push_back({term.file, term.line, "term \"" + key + "\" is empty"});
            if (!wanted.count(key)) {
                // Catches a misspelt key: "Level/Teen" is not wanted, but it normalises to
                // "level/teen", which leads to the wanted "Level/teen".
                if (auto it = byNormal.find(Normalised(key)); it != byNormal.end())
                    problems.push_back(
                        {term.file, term.line, "term key \"" + key + "\" should be \"" + it->second + "\""});
            }
            // The query keeps placeholders such as {mode} that CheckQueryTemplates deals with, so
            // the markup check does not apply to it.
            if (key == "Settings/query") continue;
            if (auto stray = StrayMarkup(term.text, filled))
                problems.push_back({term.file, term.line, "term \"" + key + "\" holds " + *stray});
        }
        if (auto it = language.terms.find("Settings/languageflag"); it != language.terms.end()) {
            const std::string& flag = it->second.text;
            // The text becomes part of a file path, so an empty name, or one with a slash or "..",
            // is reported without looking at the disk. The flag "fr" needs the file "fr.png" in
            // the Flag folder.
            const bool safe =
                !flag.empty() && flag.find('/') == std::string::npos && flag.find("..") == std::string::npos;
            const fs::path sprite = root / "assets/sprites/AppElements/Flag" / (flag + ".png");
            std::error_code ec;
            if (!safe || !fs::is_regular_file(sprite, ec))
                problems.push_back({it->second.file, it->second.line,
                                    "\"Settings/languageflag\" names the flag \"" + flag +
                                        "\", but there is no sprite AppElements/Flag/" + flag});
        }
    }
    return count;
}

}  // namespace validate
