// How many cards each setting of a game gets from one pack and content round,
// and the least it needs so an evening rarely repeats a card. The catalogue
// validator holds the catalogue to these numbers; `contentserver stats` shows
// a database's cards against them.
#pragma once

#include <array>
#include <vector>

#include "base/ContentQuery.h"
#include "server/catalog/Catalog.h"

namespace server::catalog {

// Something per pack and content round: [pack][round - 1].
template <typename T>
using Cells = std::array<std::array<T, kMaxRound>, kMaxPack + 1>;

// Cards a game can get from one pack and content round, with no gender chosen
// unless said otherwise.
struct Coverage {
    int adult = 0;          // an adult group with players of both genders
    int adultNoGender = 0;  // an adult group, gender B cards only
    int teen = 0;           // a teen group, gender B cards only
    int softAdult = 0;
    int softTeen = 0;
    int all = 0;  // every card of the pack and round
};

// Rounds 1 and 2 are each played once a game; content round 3 plays game
// rounds 3 and 4, and content round 4 deals eight statements to round 5, so
// they need more.
Coverage MinimumCoverage(int round);

Coverage CountCoverage(const std::vector<Card>& cards, int pack, int round);

// The settings of a coverage, for tables and messages, each with its cell.
struct CoverageSetting {
    const char* column;  // a short heading: "adult M+W"
    const char* who;     // "an adult group of both genders"
    int Coverage::*cell;
};
inline constexpr CoverageSetting kCoverageSettings[] = {
    {"adult M+W", "an adult group of both genders", &Coverage::adult},
    {"adult", "an adult group with no gender chosen", &Coverage::adultNoGender},
    {"teen", "a teen group with no gender chosen", &Coverage::teen},
    {"soft adult", "a soft adult game with no gender chosen", &Coverage::softAdult},
    {"soft teen", "a soft teen game with no gender chosen", &Coverage::softTeen},
};

// Whether a game's filled content query selects the card.
inline bool GameGets(const base::ContentGame& game, const Card& card) {
    return base::GameGets(game, {card.pack, card.round, card.age, card.gender, card.soft});
}

}  // namespace server::catalog
