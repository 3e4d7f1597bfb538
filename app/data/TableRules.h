// The table's own options, beyond the game's rules: a cap on each player's
// sips and a turn order through the roster. Both are off until the group
// turns them on in the "Table rules" panel, and live in the settings store
// under keys of their own, so a group that never opens the panel plays as
// before.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace engine {
class Settings;
}

namespace table_rules {

inline constexpr std::string_view kSipCapKey = "tableRulesSipCap";
inline constexpr std::string_view kTurnOrderKey = "tableRulesTurnOrder";
// The caps the panel offers, "no cap" (0) first. A game gives at most 4 sips.
inline constexpr std::array<int, 4> kSipCapChoices{0, 1, 2, 3};

struct Rules {
    int sipCap = 0;  // 0: no cap
    bool turnOrder = false;
    friend bool operator==(const Rules&, const Rules&) = default;
};

// A stored cap that is not one of the choices counts as no cap.
Rules Read(const engine::Settings& settings);
void Write(engine::Settings& settings, const Rules& rules);

// The sips a player drinks under the cap (0: no cap).
int CappedSips(int sips, int cap);
// Whether the cap held back some of the player's sips.
bool CapReached(int sips, int cap);
// The roster place whose turn it is once `cardsClosed` cards were closed.
std::size_t TurnOf(int cardsClosed, std::size_t players);

}  // namespace table_rules
