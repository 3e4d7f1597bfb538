// Filling the content query template.
#include "app/net/ContentQuery.h"

#include <cassert>

namespace net {
namespace {

// Replaces every occurrence; a text without the placeholder stays as it is.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view clause) {
    size_t at = text.find(placeholder);
    while (at != std::string::npos) {
        text.replace(at, placeholder.size(), clause);
        // No clause holds a placeholder, but never rescan what was inserted.
        at = text.find(placeholder, at + clause.size());
    }
}

// Begins with AND and no space before it, unlike the other clauses.
std::string ModeClause(std::span<const int> modes) {
    // front() below needs at least one mode, so callers must not pass an empty list.
    assert(!modes.empty() && "a game has at least one selected pack");
    // Modes 0 and 3 give "AND ( mode = 0 OR mode = 3 ) ".
    std::string clause = "AND ( mode = " + std::to_string(modes.front());
    for (size_t i = 1; i < modes.size(); ++i) clause += " OR mode = " + std::to_string(modes[i]);
    clause += " ) ";
    return clause;
}

}  // namespace

std::string InitGenderStrForQuery(std::span<const std::shared_ptr<PlayerClass::Player>> players) {
    bool anyMale = false;
    bool anyFemale = false;
    for (const auto& player : players) {
        assert(player && "the group holds no empty player slot");
        anyMale = anyMale || player->gender == "male";
        anyFemale = anyFemale || player->gender == "female";
    }
    // 'B' is in the condition for every group, even an empty one. A group of female players only
    // gives "gender='B' OR gender='W'"; any other gender text adds nothing.
    std::string condition = "gender='B'";
    if (anyMale) condition += " OR gender='M'";
    if (anyFemale) condition += " OR gender='W'";
    return condition;
}

std::string FillContentQuery(const ContentQueryInputs& in) {
    // The round indexes roundTable directly, so round 1 reads entry 1 and the table must reach
    // entry 5.
    assert(in.round >= 1 && in.round <= 5 && "the content query is built for game rounds 1 to 5");
    std::string text(in.templateText);
    ReplaceAll(text, "{mode}", ModeClause(in.modes));
    // The brackets hold the OR terms together, since AND binds tighter than OR in SQL.
    ReplaceAll(text, "{gender}", " AND (" + InitGenderStrForQuery(in.players) + ") ");
    ReplaceAll(text, "{age}",
               in.adultIsOn ? " AND ( age = 'A' OR age = 'B' )" : " AND ( age = 'T' OR age = 'B' )");
    ReplaceAll(text, "{round}",
               " AND round = " + std::to_string(in.roundTable[static_cast<size_t>(in.round)]));
    // With soft off the placeholder is simply removed, which leaves soft unrestricted by this
    // clause.
    ReplaceAll(text, "{soft}", in.soft ? " AND soft = '1'" : "");
    return text;
}

}  // namespace net
