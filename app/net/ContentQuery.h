// The content query builder: fills the localised statement template
// "Settings/query" with the conditions of the current game (packs, the
// players' genders, the age setting, the content round and soft mode). The
// session controller calls InitQueryString once per round; the clauses are
// built from the app's own constants and integers only, never from typed text.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/Player.h"
#include "base/ContentQuery.h"

namespace engine {
class Localization;
}

namespace net {

// Everything the builder reads, taken at the moment of building.
struct ContentQueryInputs {
    std::string_view templateText;                                  // the text of "Settings/query"
    std::span<const int> modes;                                     // selected packs, at least one
    std::span<const std::shared_ptr<PlayerClass::Player>> players;  // the group
    bool adultIsOn = false;
    std::span<const int, 6> roundTable;  // content round by game round
    int round = 1;                       // current game round, 1 to 5
    bool soft = false;
};

// The template with every placeholder replaced, in the order {mode},
// {gender}, {age}, {round}, {soft}.
std::string FillContentQuery(const ContentQueryInputs& in);

// What the query is filled from: the packs, whether the group holds a male
// and a female player, the age setting, the game round's content round and
// soft mode. base::GameGets tells the cards this game's query selects.
base::ContentGame ContentGameOf(const ContentQueryInputs& in);

// "gender='B'", then " OR gender='M'" if a player is "male", then
// " OR gender='W'" if a player is "female".
std::string InitGenderStrForQuery(std::span<const std::shared_ptr<PlayerClass::Player>> players);
// The same over the game-data store's players.
std::string InitGenderStrForQuery();

// What GameManage calls: the template of term strLoc in texts' current
// language, the game-data store's players, age setting and soft flag, and the
// session's round table and round.
std::string InitQueryString(engine::Localization& texts, std::string_view strLoc,
                            const std::vector<int>& modes, const std::array<int, 6>& currentRoundList,
                            int round);
// The game InitQueryString fills the query for, from the same inputs.
base::ContentGame CurrentContentGame(const std::vector<int>& modes,
                                     const std::array<int, 6>& currentRoundList, int round);

}  // namespace net
