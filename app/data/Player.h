// One player of the group: the name typed on the roster, the gender once
// chosen, and the points of the current game.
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

    Player() = default;
    Player(std::string n, std::string g, std::int32_t p)
        : name(std::move(n)), gender(std::move(g)), point(p) {}

    friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace PlayerClass
