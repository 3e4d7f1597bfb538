// Filling the content query and the cards it selects; see ContentQuery.h.
#include "base/ContentQuery.h"

#include <algorithm>
#include <cassert>

namespace base {

namespace {

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view clause) {
    // No clause holds a placeholder, but never rescan what was inserted.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + clause.size()))
        text.replace(at, placeholder.size(), clause);
}

// Begins with AND and no space before it, unlike the other clauses: the
// template puts a space before {mode}.
std::string ModeClause(const std::vector<int>& packs) {
    // Packs 0 and 3 give "AND ( mode = 0 OR mode = 3 ) "; front() below needs the pack asserted
    // here.
    assert(!packs.empty() && "a game has at least one selected pack");
    std::string clause = "AND ( mode = " + std::to_string(packs.front());
    for (std::size_t i = 1; i < packs.size(); ++i) clause += " OR mode = " + std::to_string(packs[i]);
    clause += " ) ";
    return clause;
}

}  // namespace

std::string ContentGame::Text() const {
    std::string t = "packs";
    for (int p : packs) t += " " + std::to_string(p);
    // The std::string around the first piece makes the first + join strings; two bare C strings
    // cannot be added.
    t += std::string(male ? ", male" : "") + (female ? ", female" : "") + (adult ? ", adult" : ", teen") +
         ", round " + std::to_string(round) + (soft ? ", soft" : "");
    return t;
}

std::string GenderCondition(bool male, bool female) {
    std::string condition = "gender='B'";
    if (male) condition += " OR gender='M'";
    if (female) condition += " OR gender='W'";
    return condition;
}

std::string FillContentQuery(std::string_view templateText, const ContentGame& game) {
    std::string text(templateText);
    ReplaceAll(text, "{mode}", ModeClause(game.packs));
    // The parentheses hold the ORs together: AND binds tighter in SQL, so without them a card for
    // M could slip past the conditions on pack or age.
    ReplaceAll(text, "{gender}", " AND (" + GenderCondition(game.male, game.female) + ") ");
    ReplaceAll(text, "{age}",
               game.adult ? " AND ( age = 'A' OR age = 'B' )" : " AND ( age = 'T' OR age = 'B' )");
    ReplaceAll(text, "{round}", " AND round = " + std::to_string(game.round));
    // Without soft mode the placeholder just vanishes, so soft and other cards both match.
    ReplaceAll(text, "{soft}", game.soft ? " AND soft = '1'" : "");
    return text;
}

// Repeats FillContentQuery's clauses on one card, so a change to either must be made in both. For
// packs 0 and 3 with a male adult group in round 2, a card of pack 3, gender M, age B, round 2
// passes; with gender W or age T it fails.
bool GameGets(const ContentGame& game, const CardCodes& card) {
    const bool pack = std::find(game.packs.begin(), game.packs.end(), card.pack) != game.packs.end();
    const bool gender =
        card.gender == "B" || (game.male && card.gender == "M") || (game.female && card.gender == "W");
    const bool age = card.age == "B" || card.age == (game.adult ? "A" : "T");
    return pack && gender && age && card.round == game.round && (!game.soft || card.soft);
}

}  // namespace base
