// The catalogue validator: checks the card files and the localisation data
// that ship together, and names the file and line of every problem. It reads
//
//   content/cards/<Language>.tsv        the cards of each language
//   assets/localization/<Language>.json and assets/localization/<Language>/*.json
//   assets/sprites/AppElements/Flag/    the flags "Settings/languageflag" names
//   assets/layouts/**.json              the terms the screens' labels show
//
// and reports: a required term missing or empty in a language, a term one
// language has and another lacks, a key that differs from its required
// spelling (spaces and case included), a term defined twice; a content query
// template without its placeholders, without the space before "{mode}", not
// returning id, question and mode, refused by the gateway for some game, or
// answering cards other than exactly its own language's; a flag that has no
// sprite; bad card codes, duplicate ids, too few cards for a pack and round;
// two cards of one language that say nearly the same thing; a statement that
// does not fit the card face; stray placeholders or markup in any text; words
// a teen card or any card must not hold.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"

namespace server::catalog {

// Cards a game can get from one pack and content round, with no gender chosen
// unless said otherwise.
struct Coverage {
    int adult = 0;          // an adult group with players of both genders
    int adultNoGender = 0;  // an adult group, gender B cards only
    int teen = 0;
    int softAdult = 0;
    int softTeen = 0;
    int all = 0;  // every card of the pack and round
};

// The least each pack and round needs, so an evening rarely repeats a card.
inline constexpr Coverage kMinimumCoverage{30, 24, 16, 10, 10, 0};

Coverage CountCoverage(const std::vector<Card>& cards, int pack, int round);

// A game the app can set up, for its content query.
struct QueryGame {
    std::vector<int> packs;
    bool male = false;
    bool female = false;
    bool adult = false;
    int round = 1;
    bool soft = false;
    std::string Text() const {
        std::string t = "packs";
        for (int p : packs) t += " " + std::to_string(p);
        t += std::string(male ? ", male" : "") + (female ? ", female" : "") + (adult ? ", adult" : ", teen") +
             ", round " + std::to_string(round) + (soft ? ", soft" : "");
        return t;
    }
};

// The app's content query for a game: the template with its placeholders
// filled exactly as the app fills them.
std::string FillContentQuery(std::string templateText, const QueryGame& game);
// Whether a game asks for this card (pack, gender, age, round, soft).
bool GameGets(const QueryGame& game, const Card& card);

// Every term the app names, in every language. One list, so the validator,
// the stats and the tests agree.
const std::vector<std::string>& RequiredTerms();

// Whether a statement fits the card face; the reason when it does not.
using FitCheck = std::function<std::optional<std::string>(std::string_view statement)>;

struct ValidateOptions {
    std::filesystem::path root;  // the repository (or an installation) holding content/ and assets/
    FitCheck fits;               // empty: the card face is not checked
};

struct ValidateReport {
    std::vector<Problem> problems;
    // language -> [pack][round - 1]
    std::map<std::string, std::array<std::array<Coverage, kMaxRound>, kMaxPack + 1>> coverage;
    int cards = 0;
    int terms = 0;
    int statementsPosted = 0;  // content queries run through the gateway
};

ValidateReport ValidateCatalogue(const ValidateOptions& options);

// Word sets of two statements after normalising (case, punctuation, the
// commonest small words, words that only say who): 1 for the same words,
// 0 for none in common.
double Similarity(std::string_view a, std::string_view b);
inline constexpr double kNearDuplicate = 0.75;

}  // namespace server::catalog
