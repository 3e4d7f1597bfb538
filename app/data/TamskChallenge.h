// One content card as the content server sends it and the session plays it.
// Cards the session makes itself (rate-us, custom) carry id -1; a custom
// card keeps its own row id beside the record, in a field the server never
// sends, so that it can be reported.
#pragma once

#include <cstdint>
#include <string>

namespace ChallengeClass {

class TamskChallenge {
public:
    std::string question;    // the statement on the card face
    std::string gender;      // audience code: B, M or W
    std::string age;         // age code: T, A or B
    std::int32_t id = 0;     // the card's id on the content server
    std::int32_t round = 0;  // content round compared by the content query
    std::int32_t minplayer = 0;
    std::int32_t mode = 0;  // pack number; -1 rate-us card, -2 custom card
    bool soft = false;
    // Ours, not the server's: the row id in QuorbelFromUser of a custom card
    // (mode -2), 0 for every other card.
    std::int32_t customRow = 0;

    friend bool operator==(const TamskChallenge&, const TamskChallenge&) = default;
};

}  // namespace ChallengeClass
