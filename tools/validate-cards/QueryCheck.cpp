// The content query check; see QueryCheck.h.
#include "tools/validate-cards/QueryCheck.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/ContentQuery.h"
#include "base/TempFolder.h"
#include "server/catalog/Coverage.h"
#include "server/catalog/Importer.h"
#include "server/gateway/OpenGateway.h"
#include "tools/validate-cards/Words.h"

namespace validate {

namespace fs = std::filesystem;
using server::catalog::Card;
using server::catalog::File;
using server::catalog::GameGets;
using server::catalog::kMaxPack;
using server::catalog::kMaxRound;
using server::catalog::Problem;

namespace {

// Works byte by byte and keeps the length, so a position found in the result is also valid in the
// original string.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The names the template's SELECT returns, lower case ("*" for every column).
std::vector<std::string> SelectedNames(const std::string& query) {
    const std::string upper = Upper(query);
    const auto select = upper.find("SELECT");
    // FROM needs a space on both sides here. If either keyword is not found, or they come in the
    // wrong order, the list is empty and the caller reports id, question and mode as not returned.
    const auto from = upper.find(" FROM ");
    std::vector<std::string> names;
    if (select == std::string::npos || from == std::string::npos || from < select) return names;
    // The 6 is the length of "SELECT"; the slice is taken from the original query, using positions
    // found in the upper-case copy.
    std::string list = query.substr(select + 6, from - select - 6);
    std::stringstream parts(list);
    std::string part;
    // Splits the list at commas and keeps the last word of each part: "id, text AS question" gives
    // "id" and "question".
    while (std::getline(parts, part, ',')) {
        auto words = Words(part);
        if (part.find('*') != std::string::npos && words.empty()) words = {"*"};
        if (!words.empty()) names.push_back(words.back());  // "x AS y" and "Quorbel.id" name the last word
    }
    return names;
}

}  // namespace

// Works in two stages for each language: first the template's text is checked, then, if the
// placeholders are usable and a gateway is open, it is filled for each game setup and every answer
// is compared with what GameGets says of the cards. Text problems are reported even when nothing
// can be posted.
int CheckQueryTemplates(const std::map<std::string, Language>& languages, const std::vector<File>& files,
                        const std::vector<fs::path>& paths, bool cardsRead, std::vector<Problem>& problems) {
    int posted = 0;
    // Maps a card id to its language and card. The pointers lead into files, which must therefore
    // stay unchanged while this runs. For an id that occurs twice, emplace keeps the first card.
    std::map<std::int64_t, std::pair<std::string, const Card*>> byId;
    for (const auto& file : files)
        for (const auto& card : file.cards) byId.emplace(card.id, std::make_pair(file.language, &card));

    // One database with every language's cards, so a template that forgets its
    // language shows up by answering the others' cards.
    TempFolder folder("fendry-validate");
    const fs::path db = folder.Path() / "cards.db";
    std::unique_ptr<server::Gateway> gateway;
    // The gateway stays null unless the cards were read, the import ran without problems and the
    // database opened; the posting stage is then skipped for every language. It is declared after
    // the folder, so it is destroyed before it.
    if (cardsRead) {
        auto imported = server::catalog::ImportCatalog(db, paths);
        if (imported && imported.Value().problems.empty()) {
            server::GatewayOptions options;
            options.log = [](std::string_view) {};
            auto opened = server::OpenGateway(db, options);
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
        bool usable = true;
        // Each missing placeholder is reported, not just the first, and one is enough to keep the
        // template from being posted.
        for (const char* placeholder : {"{mode}", "{gender}", "{age}", "{round}", "{soft}"}) {
            if (text.find(placeholder) == std::string::npos) {
                problem(std::string("the content query has no ") + placeholder);
                usable = false;
            }
        }
        // Looks at every occurrence of {mode}. Without the space, "x = 1{mode}" would be filled to
        // "x = 1AND ...". The test for position 0 comes first so that text[at - 1] is never read
        // before the start.
        for (std::size_t at = text.find("{mode}"); at != std::string::npos;
             at = text.find("{mode}", at + 1)) {
            if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != '\n')) {
                problem("the content query needs a space before {mode}: its clause starts with \"AND\"");
                usable = false;
            }
        }
        const auto names = SelectedNames(text);
        // A "*" hides which columns come back, so the names are not checked here; the loop over
        // the answered rows still looks for them. A missing column does not clear usable, so the
        // template is posted all the same.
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
        // One mistake in a template tends to fail for many games, so at most three problems from
        // the posting stage are reported for each language. The text checks above call problem
        // directly and are not limited.
        int reported = 0;
        auto report1 = [&](const std::string& message) {
            if (reported++ < 3) problem(message);
        };
        // Each bit of set stands for one pack, so counting up visits every combination; starting
        // at 1 leaves out the game with no pack. The value 5 is binary 101 and chooses packs 0 and
        // 2. One more pack roughly doubles the number of queries.
        for (int set = 1; set < (1 << (kMaxPack + 1)); ++set) {
            base::ContentGame g;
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
                            const server::Reply reply = gateway->Handle(
                                server::Endpoint::Content, base::FillContentQuery(text, g), std::nullopt);
                            // Counted before the status is looked at, so refused queries are part
                            // of the returned number.
                            ++posted;
                            if (reply.status != 200) {
                                report1("the server refuses the content query for " + g.Text() + ": " +
                                        reply.body);
                                continue;
                            }
                            // With exceptions turned off, a body that is not JSON gives a
                            // discarded value; that is not an array either, so the next test
                            // covers both cases.
                            const auto rows = nlohmann::json::parse(reply.body, nullptr, false);
                            if (!rows.is_array()) {
                                report1("the content query's answer for " + g.Text() +
                                        " is not a JSON array");
                                continue;
                            }
                            std::size_t own = 0;
                            // Set when a row has already been reported for this game. The count
                            // comparison is then skipped, since the loop stopped early and own
                            // would be too low.
                            bool other = false;
                            for (const auto& row : rows) {
                                if (!row.is_object() || !row.contains("id") || !row.contains("question") ||
                                    !row.contains("mode")) {
                                    report1("the content query's rows lack id, question or mode");
                                    other = true;
                                    break;
                                }
                                // An id that is not a number becomes -1 and is looked up like the
                                // others. An id no card file has gets the same message as a card
                                // of another language.
                                const auto id = row["id"].is_number() ? row["id"].get<std::int64_t>() : -1;
                                const auto card = byId.find(id);
                                if (card == byId.end() || card->second.first != name) {
                                    report1("the content query answers a card of another language (id " +
                                            std::to_string(id) + ") for " + g.Text());
                                    other = true;
                                    break;
                                }
                                if (!GameGets(g, *card->second.second)) {
                                    report1("the content query answers card " + std::to_string(id) +
                                            ", which does not belong to " + g.Text());
                                    other = true;
                                    break;
                                }
                                ++own;
                            }
                            if (other) continue;
                            // Every row counted in own has passed GameGets, so a difference here
                            // points to cards left out or answered more than once. If 12 cards
                            // belong to the game and 11 rows came back, one is lacking.
                            std::size_t expected = 0;
                            for (const auto& file : files)
                                if (file.language == name)
                                    for (const auto& card : file.cards) expected += GameGets(g, card);
                            if (own != expected)
                                report1("the content query answers " + std::to_string(own) + " cards for " +
                                        g.Text() + ", but " + std::to_string(expected) + " belong to it");
                        }
                    }
                }
            }
        }
    }
    return posted;
}

}  // namespace validate
