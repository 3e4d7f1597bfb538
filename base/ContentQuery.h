// The content query of a game, in one place for the game (which posts it) and
// the catalogue validator (which posts it for every game the app can set up):
// how the localised template "Settings/query" is filled, and which cards the
// filled query must answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// What the query is filled from: the selected packs, whether a male or a
// female player is in the group, the age setting, the content round (1 to 4,
// already looked up from the game round) and soft mode.
struct ContentGame {
    std::vector<int> packs;  // at least one
    bool male = false;
    bool female = false;
    bool adult = false;
    int round = 1;
    bool soft = false;

    // "packs 0 3, male, adult, round 2, soft", for messages.
    std::string Text() const;
};

// "gender='B'", then " OR gender='M'" with a male player, then
// " OR gender='W'" with a female one.
std::string GenderCondition(bool male, bool female);

// The template with every placeholder replaced, in the order {mode},
// {gender}, {age}, {round}, {soft}; a placeholder written twice is filled at
// both places. The clauses hold only the game's numbers and fixed codes.
std::string FillContentQuery(std::string_view templateText, const ContentGame& game);

// A card's codes as the catalogue holds them: pack 0 to 4, content round,
// age "T", "A" or "B", gender "B", "M" or "W", soft.
struct CardCodes {
    int pack = 0;
    int round = 0;
    std::string_view age;
    std::string_view gender;
    bool soft = false;
};

// Whether the filled query selects this card: the clauses above, read as the
// store reads them.
bool GameGets(const ContentGame& game, const CardCodes& card);

}  // namespace base
