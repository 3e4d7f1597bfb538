// Counting what each setting gets; see Coverage.h.
#include "server/catalog/Coverage.h"

namespace server::catalog {

// Counts the cards of one pack and round for each game setting, and gives the least each should
// have, listed in the field order of Coverage.
Coverage MinimumCoverage(int round) {
    if (round <= 2) return {40, 32, 24, 16, 16, 0};
    return {60, 48, 36, 20, 20, 0};
}

Coverage CountCoverage(const std::vector<Card>& cards, int pack, int round) {
    Coverage c;
    for (const auto& card : cards) {
        if (card.pack != pack || card.round != round) continue;
        ++c.all;
        // Age B passes both tests, so such a card counts for adults and teens alike.
        const bool adult = card.age != "T";
        const bool teen = card.age != "A";
        const bool noGender = card.gender == "B";
        c.adult += adult;
        c.adultNoGender += adult && noGender;
        c.teen += teen && noGender;
        c.softAdult += adult && noGender && card.soft;
        c.softTeen += teen && noGender && card.soft;
    }
    return c;
}

}  // namespace server::catalog
