// The catalogue validator; see Validate.h.
#include "server/catalog/Validate.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/TempFolder.h"
#include "server/catalog/Importer.h"
#include "server/gateway/OpenGateway.h"

namespace server::catalog {

namespace fs = std::filesystem;

// Checks the cards, localisation and content-query templates under a root folder and gathers what
// it finds in one report instead of stopping at the first problem. ValidateCatalogue drives it: it
// reads the card files, then the languages, and hands both to CheckTerms, CheckQueryTemplates and
// CheckCards, which append to the same ValidateReport. The query check fills each template for
// many made-up games, posts it to a gateway over a freshly imported temporary database and
// compares the rows with GameGets. FillContentQuery and GameGets therefore state one rule twice
// and must change together. Banned phrases, near duplicates and selected column names all rest on
// how Words splits a text.
const std::vector<std::string>& RequiredTerms() {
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
        // Numbered keys are spelled out here because CodeTerms leaves out a literal that a "+"
        // continues: a prefix such as "Gameplay/Round" never reaches the wanted terms by itself.
        for (int n = 1; n <= 5; ++n) {
            t.push_back("Gameplay/Round" + std::to_string(n));
            t.push_back("Gameplay/DrinkNumber Info" + std::to_string(n));
        }
        // These start at 0, unlike the rounds above, and the soft variants stop one earlier:
        // "Gameplay/ratedare5" is required, "Gameplay/ratedare5soft" is not.
        for (int n = 0; n <= 5; ++n) t.push_back("Gameplay/ratedare" + std::to_string(n));
        for (int n = 0; n <= 4; ++n) t.push_back("Gameplay/ratedare" + std::to_string(n) + "soft");
        return t;
    }();
    return terms;
}

// Tallies the cards of one pack and round by the kind of game that can draw them. Age "A" is
// adults only, "T" teens only, and anything else counts for both. The adult figure takes cards of
// any gender, but the teen figure takes only gender "B". A soft card with age "A" and gender "M"
// raises just all and adult; a soft card with "B" for both raises all six counts.
Coverage CountCoverage(const std::vector<Card>& cards, int pack, int round) {
    Coverage c;
    for (const auto& card : cards) {
        if (card.pack != pack || card.round != round) continue;
        ++c.all;
        const bool adult = card.age != "T";
        const bool teen = card.age != "A";
        const bool noGender = card.gender == "B";
        c.adult += adult;
        c.adultNoGender += adult && noGender;
        c.teen += teen && noGender;
        c.softAdult += adult && noGender && card.soft;
        c.softTeen += teen && noGender && card.soft;
    }
    return c;
}

namespace {

// ---- words ---------------------------------------------------------------

// Lower-case words of a text: ASCII letters and digits folded, every byte of a
// multi-byte character kept (so accented words stay words), the rest splits.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Ends the current word. Two separators in a row, or one at the start, add no empty word.
    auto split = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // What stood before the apostrophe is dropped, not pushed: "l'eau" gives "eau", while
        // "someone's" gives only "s", which CommonWords then discards. The typographic apostrophe
        // is the three bytes E2 80 99, so this test has to come before the branch for the other E2
        // 80 characters.
        if (c == '\'' || (c == 0xE2 && next == 0x80 && i + 2 < text.size() && text[i + 2] == '\x99')) {
            // "someone's" and "l'eau" (or l’eau): the part after the apostrophe is the word.
            word.clear();
            // Skips two bytes here and the third through the loop's own step.
            if (c == 0xE2) i += 2;
        } else if (c == 0xE2 && next == 0x80) {
            split();  // dashes, quotes, ellipsis
            i += 2;
        } else if (c == 0xC2 && next >= 0xA0 && next <= 0xBF) {
            split();  // no-break space, guillemets
            // The lead byte C2 and the byte after it are used up together; otherwise the second
            // byte would be 0x80 or more and would start a word of its own.
            i += 1;
        } else if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
            // In UTF-8 the capitals C3 80 to C3 9E lie 0x20 below their small letters: "É" is C3
            // 89 and becomes C3 A9, "é". C3 97 is the multiplication sign, not a letter, and is
            // left out because adding 0x20 would turn it into the division sign.
            word += static_cast<char>(c);  // a capital of Latin-1, folded: "Été" is "été"
            word += static_cast<char>(next + 0x20);
            i += 1;
        } else if (std::isalnum(c) || c >= 0x80) {
            // Bytes of other multi-byte characters end up here and stay in the word, so letters
            // outside Latin-1 are kept but their capitals are not folded by the branch above.
            word += static_cast<char>(std::tolower(c));
        } else {
            split();
        }
    }
    // The last word has no separator after it, so it is pushed here.
    split();
    return words;
}

// Words every card repeats; they say nothing about what a card is about.
const std::set<std::string>& CommonWords() {
    // Entries must be written as Words returns them: lower case, accents kept, no apostrophe. The
    // single letters "s" and "t" are what Words leaves of "someone's" and "don't". The set keeps
    // "a" once although both languages list it.
    static const std::set<std::string> words = {
        // English
        "a",
        "an",
        "the",
        "and",
        "or",
        "of",
        "to",
        "in",
        "on",
        "at",
        "for",
        "with",
        "who",
        "has",
        "have",
        "ever",
        "is",
        "are",
        "be",
        "it",
        "their",
        "they",
        "them",
        "you",
        "your",
        "one",
        "everyone",
        "drinks",
        "drink",
        "sip",
        "sips",
        "that",
        "this",
        "s",
        "t",
        "did",
        "do",
        "does",
        "was",
        "by",
        "as",
        "from",
        "not",
        "no",
        // French
        "le",
        "la",
        "les",
        "un",
        "une",
        "des",
        "de",
        "du",
        "et",
        "ou",
        "à",
        "au",
        "aux",
        "en",
        "qui",
        "que",
        "a",
        "déjà",
        "est",
        "son",
        "sa",
        "ses",
        "tout",
        "tous",
        "toutes",
        "boit",
        "boivent",
        "gorgée",
        "gorgées",
        "il",
        "elle",
        "ils",
        "elles",
        "se",
        "ne",
        "pas",
        "pour",
        "sur",
        "dans",
        "avec",
        "d",
        "l",
        "j",
        "qu",
    };
    return words;
}

// Words that only say who: a card for the men and the same card for the
// women say the same thing.
const std::set<std::string>& PersonWords() {
    static const std::set<std::string> words = {
        "he",        "she",        "him",    "her",    "his",    "hers",   "man",    "woman",
        "men",       "women",      "boy",    "girl",   "boys",   "girls",  "guy",    "lady",
        "boyfriend", "girlfriend", "homme",  "femme",  "hommes", "femmes", "garçon", "fille",
        "garçons",   "filles",     "copain", "copine", "lui",    "eux"};
    return words;
}

// Reduces a text to the set of words that carry its meaning, so order and repetition no longer
// count. Person words collapse into one marker: "She drinks with the men" loses "drinks", "with"
// and "the", and both "she" and "men" become that marker, leaving a single entry. The marker
// begins with byte 1, which Words treats as a separator, so no real word can equal it.
std::set<std::string> ContentWords(std::string_view text) {
    std::set<std::string> out;
    for (auto& w : Words(text)) {
        if (CommonWords().count(w)) continue;
        out.insert(PersonWords().count(w) ? std::string("\x01person") : std::move(w));
    }
    return out;
}

// Shared words divided by distinct words of both sets, from 0 to 1. {a, b, c} against {b, c, d}
// shares 2 of 4 and gives 0.5. Two empty sets count as equal, so two cards built only from common
// words are reported as near duplicates.
double SetSimilarity(const std::set<std::string>& a, const std::set<std::string>& b) {
    if (a.empty() && b.empty()) return 1;
    std::size_t common = 0;
    for (const auto& w : a) common += b.count(w);
    const std::size_t all = a.size() + b.size() - common;
    return all ? static_cast<double>(common) / static_cast<double>(all) : 0;
}

// Looks for the phrase as a run of whole words. The phrase goes through Words as the text did, so
// case and punctuation don't matter: "cul sec" is found in "Cul-sec", but "drive" is not found in
// "driver". An inflected form needs its own entry in the lists below.
bool HasWord(const std::vector<std::string>& words, std::string_view phrase) {
    const auto wanted = Words(phrase);
    if (wanted.empty() || wanted.size() > words.size()) return false;
    for (std::size_t i = 0; i + wanted.size() <= words.size(); ++i)
        if (std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(i)))
            return true;
    return false;
}

// No card asks anyone to drink a glass at once or to drive.
const char* const kNeverWords[] = {"down your drink",
                                   "down their drink",
                                   "downs their drink",
                                   "chug",
                                   "finish your drink",
                                   "finish their drink",
                                   "drive",
                                   "driving",
                                   "cul sec",
                                   "conduire",
                                   "volant",
                                   "finir son verre",
                                   "vider son verre"};
// Nothing sexual and no alcohol beyond the game's sips on a card teens get.
const char* const kNotForTeens[] = {
    "get drunk", "got drunk",     "getting drunk", "hangover", "hungover", "beer",
    "wine",      "vodka",         "whisky",        "tequila",  "cocktail", "cocktails",
    "champagne", "tipsy",         "booze",         "sex",      "sexy",     "naked",
    "nude",      "strip",         "ivre",          "bourré",   "bourrée",  "bière",
    "vin",       "alcool",        "sexe",          "nu",       "nue",      "gueule de bois",
    "pompette",  "soirée arrosée"};

// Stray placeholders and markup in a text that the player reads.
// filled: the placeholders the game's code fills in ("{limit}"); any other
// brace is stray.
std::optional<std::string> StrayMarkup(std::string_view text, const std::set<std::string>& filled = {}) {
    // Returns at the first finding, so a text with several kinds of markup gives one problem at a
    // time. The positions are bytes, and the characters looked for are ASCII, which never occur
    // inside a multi-byte UTF-8 character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // Only a placeholder listed with its braces passes: with "{limit}" in filled, the scan
            // jumps to its closing brace. Otherwise the opening brace falls through to the next
            // test. Card statements are checked with an empty list, so no brace is accepted there.
            const auto close = text.find('}', i);
            if (close != std::string_view::npos && filled.count(std::string(text.substr(i, close - i + 1)))) {
                i = close;
                continue;
            }
        }
        if (c == '{' || c == '}') return std::string("a stray placeholder brace '") + c + "'";
        // A letter or a slash must follow, so "<b>" and "</b>" are reported while "< 3" is
        // ordinary text.
        if (c == '<' && i + 1 < text.size() &&
            (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '/'))
            return std::string("markup \"") +
                   std::string(text.substr(i, std::min<std::size_t>(12, text.size() - i))) + "\"";
        // Reported only when no further letter follows, so "%d cards" is caught but "%discount"
        // passes, as does a percent sign followed by a space.
        if (c == '%' && i + 1 < text.size() &&
            std::string_view("sdif@").find(text[i + 1]) != std::string_view::npos &&
            (i + 2 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i + 2]))))
            return std::string("a stray format placeholder \"%") + text[i + 1] + "\"";
        // The semicolon must come within 8 bytes of the ampersand: "&nbsp;" has it at distance 5.
        // Without that limit, "R&B is on; sing" would be taken for an entity.
        if (c == '&' && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            const auto semi = text.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 8) return "an HTML entity";
        }
        if (c == '\\') return "a stray backslash";
        if (c == '\t' || c == '\r') return "a tab or carriage return";
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') return "a stray \"[[\" placeholder";
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') return "markdown \"**\"";
    }
    return std::nullopt;
}

// Folds a key so that spellings differing only in case, spaces, underscores, hyphens or dots meet:
// "Game_Over/Title" and "GameOver/title" both give "gameover/title". The slash stays, so a group
// and its term are never run together. CheckTerms uses the result to suggest the right spelling.
std::string Normalised(std::string_view key) {
    std::string out;
    for (char c : key)
        if (c != ' ' && c != '_' && c != '-' && c != '.')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ---- localisation --------------------------------------------------------

struct Term {
    std::string file;
    // Counted from 1; stays 0 when LineOfKey doesn't find the key as written.
    int line = 0;
    std::string text;
    // False when the JSON value is a number, object or the like. The text is then empty, and
    // CheckTerms reports the type instead of an empty term.
    bool isString = true;
};

// One language with the terms of its top-level file and of its folder merged into one map. Its
// name comes from the file or folder name and must equal the language of a card file, since that
// is how cards and templates are matched.
struct Language {
    std::string name;
    std::string mainFile;  // the top-level file, where a missing term is reported
    std::map<std::string, Term> terms;
};

// Gives the path relative to the root for messages, such as "assets/localization/fr.json". If that
// can't be worked out, or the path lies outside the root, the path comes back as it was given.
std::string ShownPath(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::path rel = fs::relative(path, root, ec);
    return ec || rel.empty() || *rel.begin() == ".." ? path.string() : rel.string();
}

// The line on which a key of a JSON object file is written.
int LineOfKey(const std::string& content, const std::string& key) {
    // Dumping the key gives it JSON's quotes and escapes, so a key holding a quote is searched for
    // as it stands in the file. A key the file writes with other escapes than the dump uses is not
    // found, and the result is 0.
    const std::string quoted = nlohmann::json(key).dump();
    std::size_t at = 0;
    while ((at = content.find(quoted, at)) != std::string::npos) {
        std::size_t after = at + quoted.size();
        while (after < content.size() && (content[after] == ' ' || content[after] == '\t')) ++after;
        // The colon tells a key from a value with the same text: in {"a": "yes", "yes": "ok"} the
        // first "yes" is passed over. The line is one more than the number of newlines before the
        // match.
        if (after < content.size() && content[after] == ':')
            return 1 + static_cast<int>(std::count(content.begin(),
                                                   content.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        at += quoted.size();
    }
    return 0;
}

// Merges one file into the language. The first definition of a term is kept and a later file that
// repeats it is reported, so the order in which ReadLanguages hands over the files decides which
// one counts.
void ReadTermFile(const fs::path& path, const fs::path& root, Language& language,
                  std::vector<Problem>& problems) {
    const std::string shown = ShownPath(path, root);
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();
    // Parsing with exceptions off gives a discarded value on bad input. A file that can't be
    // opened leaves the content empty and ends in the same problem.
    const auto json = nlohmann::json::parse(content, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problems.push_back({shown, 0, "not a JSON object of term -> text"});
        return;
    }
    for (const auto& [key, value] : json.items()) {
        Term term{shown, LineOfKey(content, key), value.is_string() ? value.get<std::string>() : "",
                  value.is_string()};
        if (auto [it, added] = language.terms.emplace(key, term); !added) {
            problems.push_back({shown, term.line,
                                "term \"" + key + "\" is defined twice (also at " + it->second.file + ":" +
                                    std::to_string(it->second.line) + ")"});
        }
    }
}

// Builds the languages by name: "fr.json" and every .json directly inside a folder "fr" go into
// the same entry. Without the localisation folder it reports one problem and returns an empty map,
// so the later checks per language have nothing to go through.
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
    // A directory iterator gives no fixed order. Sorting keeps the reports the same from run to
    // run.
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
            auto& language = languages[path.filename().string()];
            language.name = path.filename().string();
            // A top-level file has already set this, since files come before folders. Only a
            // language that has nothing but a folder is reported under the folder's path.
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

// Terms that layouts set on their labels ("Localize" components).
void CollectLayoutTerms(const nlohmann::json& node, const std::string& file,
                        std::map<std::string, std::string>& out) {
    if (node.is_object()) {
        if (node.contains("type") && node["type"] == "Localize" && node.contains("term") &&
            node["term"].is_string())
            out.emplace(node["term"].get<std::string>(), file);
        // The walk goes on below a match too, because components and child nodes can nest to any
        // depth. When several layouts use a term, the first one read is named as its user.
        for (const auto& [key, value] : node.items()) CollectLayoutTerms(value, file, out);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectLayoutTerms(value, file, out);
    }
}

std::map<std::string, std::string> LayoutTerms(const fs::path& root) {
    std::map<std::string, std::string> terms;
    const fs::path dir = root / "assets/layouts";
    std::error_code ec;
    // A missing layouts folder is no problem here: it only means that no terms come from layouts.
    if (!fs::is_directory(dir, ec)) return terms;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const auto json = nlohmann::json::parse(in, nullptr, false);
        // A layout that isn't valid JSON adds no terms and no problem.
        if (!json.is_discarded()) CollectLayoutTerms(json, ShownPath(file, root), terms);
    }
    return terms;
}

// Terms the game's code names whole, as string literals ("Level/teen"): a
// literal whose first segment is the group of some shipped term. Literals
// that a "+" continues are key prefixes ("Gameplay/Round" + n) and are left
// to the required list.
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
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // A literal that opens after the first "//" of its line is ignored. Without a comment
            // this is npos, larger than any position, so the whole line is scanned.
            const auto comment = line.find("//");
            for (std::size_t open = line.find('"'); open != std::string::npos && open < comment;) {
                const auto close = line.find('"', open + 1);
                if (close == std::string::npos) break;
                const std::string literal = line.substr(open + 1, close - open - 1);
                // "{limit}": a placeholder the code fills in a term's text.
                if (literal.size() > 2 && literal.front() == '{' && literal.back() == '}' &&
                    std::all_of(literal.begin() + 1, literal.end() - 1, [](char ch) {
                        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
                    }))
                    placeholders.insert(literal);
                // A "+" counts as a continuation only on the same line, after nothing but spaces.
                std::size_t after = close + 1;
                while (after < line.size() && line[after] == ' ') ++after;
                const bool continued = after < line.size() && line[after] == '+';
                // The part before the slash must be a known group: "Level/teen" is taken once some
                // language has a key under "Level", while an include such as
                // "server/catalog/Card.h" is passed over unless a group is called "server".
                const auto slash = literal.find('/');
                if (!continued && slash != std::string::npos && slash > 0 &&
                    literal.find('\\') == std::string::npos && groups.count(literal.substr(0, slash)))
                    terms.emplace(literal, ShownPath(file, root) + ":" + std::to_string(number));
                open = line.find('"', close + 1);
            }
        }
    }
    return terms;
}

// Collects the wanted terms from the required list, the layouts and the code, then holds each
// language against them and against the keys of the other languages. The groups must be known
// before CodeTerms runs, and CodeTerms must run before the texts are checked, because it also
// fills in the accepted placeholders.
void CheckTerms(const fs::path& root, std::map<std::string, Language>& languages, ValidateReport& report) {
    auto& problems = report.problems;
    std::map<std::string, std::string> wanted;  // term -> who needs it
    // Required terms go in first with no user. As emplace keeps the first entry, a required term
    // that a layout also uses is reported without a "used by".
    for (const auto& t : RequiredTerms()) wanted.emplace(t, "");
    for (const auto& [term, file] : LayoutTerms(root)) wanted.emplace(term, file);
    // The union of the keys of all languages, so a term that only one translation has shows up as
    // missing in the others.
    std::set<std::string> every;
    for (const auto& [name, language] : languages)
        for (const auto& [key, term] : language.terms) every.insert(key);
    std::set<std::string> groups;
    for (const auto& key : every)
        if (const auto slash = key.find('/'); slash != std::string::npos && slash > 0)
            groups.insert(key.substr(0, slash));
    std::set<std::string> filled;
    for (const auto& [term, where] : CodeTerms(root, groups, filled)) wanted.emplace(term, where);

    // Maps the folded spelling back to the wanted one, to name the right key when a language has a
    // variant of it.
    std::map<std::string, std::string> byNormal;
    for (const auto& [term, who] : wanted) byNormal.emplace(Normalised(term), term);

    for (auto& [name, language] : languages) {
        report.terms += static_cast<int>(language.terms.size());
        for (const auto& [term, who] : wanted) {
            if (language.terms.count(term)) continue;
            std::string why = who.empty() ? "" : " (used by " + who + ")";
            problems.push_back({language.mainFile, 0, "term \"" + term + "\" is missing" + why});
        }
        for (const auto& key : every) {
            // Wanted terms are left out because the loop above has just reported them.
            if (!language.terms.count(key) && !wanted.count(key)) {
                std::string where;
                // Names the first language in name order that has the key. One is always found,
                // since the key was collected from these same languages.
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
            if (!term.isString) {
                problems.push_back({term.file, term.line, "term \"" + key + "\" is not a text"});
                continue;
            }
            const bool blank = term.text.find_first_not_of(" \t\r\n") == std::string::npos;
            if (blank) problems.push_back({term.file, term.line, "term \"" + key + "\" is empty"});
            // Only a key that isn't wanted itself can be a misspelling. The wanted spelling is
            // reported as missing as well if the language lacks it, so one slip can give two
            // problems.
            if (!wanted.count(key)) {
                if (auto it = byNormal.find(Normalised(key)); it != byNormal.end())
                    problems.push_back(
                        {term.file, term.line, "term key \"" + key + "\" should be \"" + it->second + "\""});
            }
            // The query holds braces such as {mode} by design, and StrayMarkup would report them.
            // CheckQueryTemplates examines this term instead.
            if (key == "Settings/query") continue;
            if (auto stray = StrayMarkup(term.text, filled))
                problems.push_back({term.file, term.line, "term \"" + key + "\" holds " + *stray});
        }
        if (auto it = language.terms.find("Settings/languageflag"); it != language.terms.end()) {
            const std::string& flag = it->second.text;
            // An empty name, or one with a slash or "..", is refused before the disk is asked for
            // the sprite. The flag "fr" has to exist as Flag/fr.png.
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
}

// ---- the content query -----------------------------------------------------

void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& clause) {
    // The search resumes behind the inserted clause, so text that a clause brings in is not
    // replaced again and the loop ends. The placeholder must not be empty.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + clause.size()))
        text.replace(at, placeholder.size(), clause);
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The names the template's SELECT returns, lower case ("*" for every column).
std::vector<std::string> SelectedNames(const std::string& query) {
    // Upper changes ASCII letters in place and keeps the length, so positions found in the
    // upper-case copy fit the original. FROM is only recognised with a space on both sides;
    // without it the list stays empty and CheckQueryTemplates reports the three columns as not
    // returned.
    const std::string upper = Upper(query);
    const auto select = upper.find("SELECT");
    const auto from = upper.find(" FROM ");
    std::vector<std::string> names;
    if (select == std::string::npos || from == std::string::npos || from < select) return names;
    std::string list = query.substr(select + 6, from - select - 6);
    std::stringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ',')) {
        // Words lower-cases and drops dots and spaces, so "Quorbel.id" ends in "id" and "text AS
        // question" in "question". A bare "*" holds no word and is put in by hand.
        auto words = Words(part);
        if (part.find('*') != std::string::npos && words.empty()) words = {"*"};
        if (!words.empty()) names.push_back(words.back());  // "x AS y" and "Quorbel.id" name the last word
    }
    return names;
}

void CheckQueryTemplates(const std::map<std::string, Language>& languages, const std::vector<File>& files,
                         const std::vector<fs::path>& paths, const std::vector<Problem>& cardProblems,
                         ValidateReport& report) {
    auto& problems = report.problems;
    // Holds pointers into the files' card vectors, which must not change while this map is in use.
    // The language beside each card is what exposes a template that answers another language's
    // cards.
    std::map<std::int64_t, std::pair<std::string, const Card*>> byId;
    for (const auto& file : files)
        for (const auto& card : file.cards) byId.emplace(card.id, std::make_pair(file.language, &card));

    // One database with every language's cards, so a template that forgets its
    // language shows up by answering the others' cards.
    TempFolder folder("fendry-validate");
    const fs::path db = folder.Path() / "cards.db";
    std::unique_ptr<Gateway> gateway;
    // With card problems no database is built and the gateway stays null. The templates still get
    // the checks on their text, but no statement is posted.
    if (cardProblems.empty()) {
        auto imported = ImportCatalog(db, paths);
        if (imported && imported.Value().problems.empty()) {
            GatewayOptions options;
            options.log = [](std::string_view) {};
            auto opened = OpenGateway(db, options);
            if (opened) gateway = std::move(opened.Value());
        }
    }

    for (const auto& [name, language] : languages) {
        const auto it = language.terms.find("Settings/query");
        if (it == language.terms.end()) continue;  // reported as a missing term
        const Term& term = it->second;
        const std::string& text = term.text;
        auto problem = [&](const std::string& message) {
            problems.push_back({term.file, term.line, message});
        };
        // Turns false when a placeholder is missing or badly placed, because posting such a
        // template would only repeat the same fault for each game.
        bool usable = true;
        for (const char* placeholder : {"{mode}", "{gender}", "{age}", "{round}", "{soft}"}) {
            if (text.find(placeholder) == std::string::npos) {
                problem(std::string("the content query has no ") + placeholder);
                usable = false;
            }
        }
        // Only the {mode} clause starts without a space of its own. "round=1{mode}" would become
        // "round=1AND ( mode = 0 ) ", which is why a space or newline must come before it.
        for (std::size_t at = text.find("{mode}"); at != std::string::npos;
             at = text.find("{mode}", at + 1)) {
            if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != '\n')) {
                problem("the content query needs a space before {mode}: its clause starts with \"AND\"");
                usable = false;
            }
        }
        const auto names = SelectedNames(text);
        // A "*" returns the needed columns by itself. A missing column is reported but doesn't
        // stop the run below.
        if (std::find(names.begin(), names.end(), "*") == names.end()) {
            for (const char* column : {"id", "question", "mode"})
                if (std::find(names.begin(), names.end(), column) == names.end())
                    problem(std::string("the content query does not return ") + column);
        }
        const bool hasCards =
            std::any_of(files.begin(), files.end(), [&](const File& f) { return f.language == name; });
        if (!hasCards)
            problems.push_back({language.mainFile, 0, "no card file content/cards/" + name + ".tsv"});
        if (!usable || !gateway) continue;

        const std::pair<bool, bool> genderMixes[] = {
            {false, false}, {true, false}, {false, true}, {true, true}};
        int reported = 0;
        // At most three problems are reported for a language's runs: a wrong template tends to
        // fail for many games at once, and the rest would bury other findings.
        auto report1 = [&](const std::string& message) {
            if (reported++ < 3) problem(message);
        };
        // Each bit of set stands for one pack, so 5 (binary 101) means packs 0 and 2. It starts at
        // 1 because FillContentQuery reads the first pack and can't take an empty list. Each
        // combination of packs costs 4 gender mixes, 2 ages, 2 soft settings and kMaxRound rounds,
        // so each further pack about doubles the work.
        for (int set = 1; set < (1 << (kMaxPack + 1)); ++set) {
            QueryGame g;
            for (int pack = 0; pack <= kMaxPack; ++pack)
                if (set & (1 << pack)) g.packs.push_back(pack);
            for (auto [male, female] : genderMixes) {
                g.male = male;
                g.female = female;
                for (bool adult : {false, true}) {
                    g.adult = adult;
                    for (int round = 1; round <= kMaxRound; ++round) {
                        g.round = round;
                        for (bool soft : {false, true}) {
                            g.soft = soft;
                            const Reply reply =
                                gateway->Handle(Endpoint::Content, FillContentQuery(text, g), std::nullopt);
                            ++report.statementsPosted;
                            // A refusal is reported with the server's own answer, and the next
                            // game is tried.
                            if (reply.status != 200) {
                                report1("the server refuses the content query for " + g.Text() + ": " +
                                        reply.body);
                                continue;
                            }
                            const auto rows = nlohmann::json::parse(reply.body, nullptr, false);
                            if (!rows.is_array()) {
                                report1("the content query's answer for " + g.Text() +
                                        " is not a JSON array");
                                continue;
                            }
                            std::size_t own = 0;
                            bool other = false;
                            for (const auto& row : rows) {
                                if (!row.is_object() || !row.contains("id") || !row.contains("question") ||
                                    !row.contains("mode")) {
                                    report1("the content query's rows lack id, question or mode");
                                    other = true;
                                    break;
                                }
                                // An id that isn't a number becomes -1 and is then looked up like
                                // any other, so it is normally reported as an unknown card.
                                const auto id = row["id"].is_number() ? row["id"].get<std::int64_t>() : -1;
                                const auto card = byId.find(id);
                                if (card == byId.end() || card->second.first != name) {
                                    report1("the content query answers a card of another language (id " +
                                            std::to_string(id) + ") for " + g.Text());
                                    other = true;
                                    break;
                                }
                                // The database chose this row through the SQL; GameGets decides
                                // the same question from the card itself. A difference means that
                                // the template's conditions are wrong for this game.
                                if (!GameGets(g, *card->second.second)) {
                                    report1("the content query answers card " + std::to_string(id) +
                                            ", which does not belong to " + g.Text());
                                    other = true;
                                    break;
                                }
                                ++own;
                            }
                            // The row loop stopped early, so the number of own cards is incomplete
                            // and comparing it would add a false second problem.
                            if (other) continue;
                            std::size_t expected = 0;
                            for (const auto& file : files)
                                if (file.language == name)
                                    for (const auto& card : file.cards) expected += GameGets(g, card);
                            // The rows have passed one by one, so only their number is left to
                            // check. Too few means cards were left out, as by a LIMIT 30 where 40
                            // belong; too many means a card was answered twice, as a careless join
                            // would do.
                            if (own != expected)
                                report1("the content query answers " + std::to_string(own) + " cards for " +
                                        g.Text() + ", but " + std::to_string(expected) + " belong to it");
                        }
                    }
                }
            }
        }
    }
}

// ---- cards -----------------------------------------------------------------

void CheckCards(const std::vector<File>& files, const FitCheck& fits, ValidateReport& report) {
    auto& problems = report.problems;
    for (const auto& file : files) {
        const std::string shown = file.path.string();
        report.cards += static_cast<int>(file.cards.size());
        // The table for this language in the report; rounds count from 1 and are stored from 0.
        auto& cells = report.coverage[file.language];
        for (int pack = 0; pack <= kMaxPack; ++pack) {
            for (int round = 1; round <= kMaxRound; ++round) {
                const Coverage c = CountCoverage(file.cards, pack, round);
                cells[pack][round - 1] = c;
                const std::string where =
                    "pack " + std::to_string(pack) + ", round " + std::to_string(round) + ": ";
                auto need = [&](int have, int least, const char* who) {
                    if (have < least)
                        problems.push_back({shown, 0,
                                            where + std::to_string(have) + " cards for " + who +
                                                ", at least " + std::to_string(least) + " needed"});
                };
                need(c.adult, kMinimumCoverage.adult, "an adult group of both genders");
                need(c.adultNoGender, kMinimumCoverage.adultNoGender, "an adult group with no gender chosen");
                need(c.teen, kMinimumCoverage.teen, "a teen group with no gender chosen");
                need(c.softAdult, kMinimumCoverage.softAdult, "a soft adult game with no gender chosen");
                need(c.softTeen, kMinimumCoverage.softTeen, "a soft teen game with no gender chosen");
            }
        }

        // Runs parallel to the file's cards: words[i] belongs to cards[i]. The loop below must
        // push exactly one entry per card, or the comparison at the end would blame the wrong
        // lines.
        std::vector<std::set<std::string>> words;
        words.reserve(file.cards.size());
        for (const auto& card : file.cards) {
            auto problem = [&](const std::string& message) {
                problems.push_back({shown, card.line, message});
            };
            words.push_back(ContentWords(card.statement));
            if (auto stray = StrayMarkup(card.statement)) problem("the statement holds " + *stray);
            const auto all = Words(card.statement);
            for (const char* phrase : kNeverWords)
                if (HasWord(all, phrase)) problem(std::string("no card may ask for \"") + phrase + "\"");
            // Teens get the cards of age "T" and also those for both ages, so only "A" is exempt.
            if (card.age != "A")
                for (const char* phrase : kNotForTeens)
                    if (HasWord(all, phrase))
                        problem(std::string("a card teens get (age ") + card.age + ") holds \"" + phrase +
                                "\": make it A or change it");
            // The fit check is optional. When it is set, it returns the reason a statement doesn't
            // fit, or nothing if it does.
            if (fits)
                if (auto why = fits(card.statement))
                    problem("the statement does not fit the card face: " + *why);
        }
        for (std::size_t i = 0; i < file.cards.size(); ++i) {
            // Starting after i compares each pair once and never a card with itself. The later
            // card is reported and points to the earlier one. Cards of different packs and rounds
            // are compared too, so 500 cards in a file make 124,750 comparisons.
            for (std::size_t j = i + 1; j < file.cards.size(); ++j) {
                const double s = SetSimilarity(words[i], words[j]);
                if (s >= kNearDuplicate)
                    problems.push_back({shown, file.cards[j].line,
                                        "says nearly the same as line " + std::to_string(file.cards[i].line) +
                                            " (id " + std::to_string(file.cards[i].id) + ")"});
            }
        }
    }
}

}  // namespace

// The clauses exactly as the app fills them in.
std::string FillContentQuery(std::string text, const QueryGame& g) {
    // Reads the first pack without a check, so the game must have at least one. Packs 0 and 2 give
    // "AND ( mode = 0 OR mode = 2 ) "; the brackets are needed because AND binds tighter than OR
    // in SQL.
    std::string mode = "AND ( mode = " + std::to_string(g.packs[0]);
    for (std::size_t i = 1; i < g.packs.size(); ++i) mode += " OR mode = " + std::to_string(g.packs[i]);
    mode += " ) ";
    // Cards for any gender are always in. With neither gender chosen only those remain; with male
    // set the clause reads "gender='B' OR gender='M'".
    std::string gender = "gender='B'";
    if (g.male) gender += " OR gender='M'";
    if (g.female) gender += " OR gender='W'";
    ReplaceAll(text, "{mode}", mode);
    ReplaceAll(text, "{gender}", " AND (" + gender + ") ");
    ReplaceAll(text, "{age}",
               g.adult ? " AND ( age = 'A' OR age = 'B' )" : " AND ( age = 'T' OR age = 'B' )");
    ReplaceAll(text, "{round}", " AND round = " + std::to_string(g.round));
    // A game that isn't soft gets an empty clause, so it draws soft cards as well as the others.
    ReplaceAll(text, "{soft}", g.soft ? " AND soft = '1'" : "");
    return text;
}

// Tells whether a card belongs to a game, by the same conditions as the clauses of
// FillContentQuery. A card of gender "M" and age "B" in a chosen pack and round goes to a teen
// group with male set, but not to one with no gender chosen.
bool GameGets(const QueryGame& g, const Card& c) {
    const bool pack = std::find(g.packs.begin(), g.packs.end(), c.pack) != g.packs.end();
    const bool gender = c.gender == "B" || (g.male && c.gender == "M") || (g.female && c.gender == "W");
    const bool age = c.age == "B" || c.age == (g.adult ? "A" : "T");
    return pack && gender && age && c.round == g.round && (!g.soft || c.soft);
}

// The measure CheckCards uses for near duplicates, here for two plain texts. "He kisses someone"
// and "She kisses someone" give 1, because both pronouns become the same marker.
double Similarity(std::string_view a, std::string_view b) {
    return SetSimilarity(ContentWords(a), ContentWords(b));
}

ValidateReport ValidateCatalogue(const ValidateOptions& options) {
    ValidateReport report;
    const fs::path cardsDir = options.root / "content/cards";
    std::vector<fs::path> paths;
    std::error_code ec;
    if (fs::is_directory(cardsDir, ec))
        for (const auto& entry : fs::directory_iterator(cardsDir))
            if (entry.is_regular_file() && entry.path().extension() == ".tsv") paths.push_back(entry.path());
    // A fixed order makes the report repeatable, and the same list is later handed to the import.
    std::sort(paths.begin(), paths.end());
    if (paths.empty())
        report.problems.push_back({ShownPath(cardsDir, options.root), 0, "no card files (*.tsv)"});

    // Kept apart from the report at first, because CheckQueryTemplates builds its database only
    // when this list is empty.
    std::vector<Problem> cardProblems;
    std::vector<File> files;
    for (const auto& path : paths) {
        File file = ReadCatalogFile(path, cardProblems);
        // Shortened for messages only after the file has been read. The import later uses the
        // untouched entries of paths.
        file.path = ShownPath(path, options.root);
        files.push_back(std::move(file));
    }
    // Runs after the loop because it needs the cards of all languages together: they share one
    // database, and byId looks a card up by its id alone.
    CheckUniqueIds(files, cardProblems);
    for (auto& p : cardProblems) p.file = ShownPath(p.file, options.root);
    // Copied rather than moved, since the query check still needs the list.
    report.problems.insert(report.problems.end(), cardProblems.begin(), cardProblems.end());

    auto languages = ReadLanguages(options.root, report.problems);
    // The counterpart of the check for a language without a card file: here the cards exist but no
    // language carries a query for them.
    for (const auto& file : files)
        if (!languages.count(file.language))
            report.problems.push_back({file.path.string(), 0,
                                       "no localisation for " + file.language + " (assets/localization/" +
                                           file.language + ".json), so no query selects these cards"});
    CheckTerms(options.root, languages, report);
    CheckQueryTemplates(languages, files, paths, cardProblems, report);
    CheckCards(files, options.fits, report);
    return report;
}

}  // namespace server::catalog
