/*
 * Loads and stores the table's options and does the sums that apply them; the sip and turn
 * functions keep no state, so a caller passes the cap and the counts each time.
 */
#include "app/data/TableRules.h"

#include <algorithm>

#include "engine/platform/Settings.h"

namespace table_rules {

Rules Read(const engine::Settings& settings) {
    Rules rules;
    const int cap = settings.GetInt(kSipCapKey, 0);
    if (std::find(kSipCapChoices.begin(), kSipCapChoices.end(), cap) != kSipCapChoices.end())
        rules.sipCap = cap;
    rules.turnOrder = settings.GetInt(kTurnOrderKey, 0) == 1;
    return rules;
}

void Write(engine::Settings& settings, const Rules& rules) {
    settings.SetInt(kSipCapKey, rules.sipCap);
    settings.SetInt(kTurnOrderKey, rules.turnOrder ? 1 : 0);
}

int CappedSips(int sips, int cap) {
    return cap > 0 ? std::min(sips, cap) : sips;
}

bool CapReached(int sips, int cap) {
    return cap > 0 && sips > cap;
}

std::size_t TurnOf(int cardsClosed, std::size_t players) {
    // An empty roster must return before the modulo, which would divide by zero. With 3 players, 4
    // closed cards give place 1.
    if (players == 0 || cardsClosed < 0) return 0;
    return static_cast<std::size_t>(cardsClosed) % players;
}

}  // namespace table_rules
