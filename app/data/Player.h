// One player of the group: the name typed on the roster, the gender once
// chosen, the points of the current game, and whether they sit the drinks
// out (they play and score, and drink nothing).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace PlayerClass {

class Player {
public:
    std::string name;
    std::string gender;  // empty until chosen, then "male" or "female"
    std::int32_t point = 0;
    bool notDrinking = false;

    Player() = default;
    Player(std::string n, std::string g, std::int32_t p)
        : name(std::move(n)), gender(std::move(g)), point(p) {}

    friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace PlayerClass
