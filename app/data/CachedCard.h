// One content card kept on the device for playing without a connection, with
// what it was received under: the language, the age setting and whether the
// game was in soft mode. The card's own codes (pack, content round, gender,
// age, soft) stay in the card.
#pragma once

#include <cstdint>
#include <string>

#include "app/data/TamskChallenge.h"

namespace CachedCardClass {

class CachedCard {
public:
    std::string language;    // the language name of the query that fetched it
    bool adult = false;      // the adult setting of that query
    bool softGame = false;   // soft mode of that query
    std::int32_t stamp = 0;  // which answer brought it last: higher is newer
    ChallengeClass::TamskChallenge card;

    friend bool operator==(const CachedCard&, const CachedCard&) = default;
};

}  // namespace CachedCardClass
