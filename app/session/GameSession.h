// One game's state, owned by the game scene's controller (GameManage): the
// round, its cards as the server sent them, the custom cards still to deal,
// the open card and the group's place in the round.
#pragma once

#include <array>
#include <set>
#include <vector>

#include "app/data/CustomChallenge.h"
#include "app/data/TamskChallenge.h"

struct GameSession {
    // The content round each game round (1-5) asks the server for, in the
    // day's first game and once a game has been finished today; and each
    // round's number of cards.
    static constexpr std::array<int, 6> kRoundsFirstGameToday{0, 2, 2, 3, 3, 4};
    static constexpr std::array<int, 6> kRoundsAfterAGameToday{0, 1, 2, 3, 3, 4};
    static constexpr std::array<int, 6> kCardsPerRound{0, 3, 4, 5, 5, 8};

    std::vector<ChallengeClass::TamskChallenge> ChallengeList;
    std::vector<CustomChallengeClass::CustomChallenge> CustomList;
    ChallengeClass::TamskChallenge currentChallenge;
    // The card choice's cursor in ChallengeList.
    int iNextQuestion = 0;
    int round = 0;
    int iChallengeInRoundMax = 0;
    int iChallengeInRoundProgress = 0;
    std::array<int, 6> currentRoundList = kRoundsFirstGameToday;
    // Ids shown in this game: rounds that ask for the same content round
    // never show a card twice.
    std::set<int> shownThisGame;
    // The round's cards were dealt from the cards kept on the device, the
    // server being out of reach.
    bool dealtOffline = false;
    // Cards closed in this game (skipped ones too): whose turn it is.
    int cardsClosed = 0;

    // The content round the current game round asks for.
    int ContentRound() const { return currentRoundList[static_cast<size_t>(round)]; }
    // The game rounds that ask for the current content round in either
    // table (the day's first game or a later one): a card played in any of
    // them counts as played, wherever it was recorded.
    std::vector<int> RoundsOfTheContentRound() const {
        std::vector<int> rounds;
        for (int r = 1; r <= 5; ++r) {
            const auto at = static_cast<size_t>(r);
            if (kRoundsFirstGameToday[at] == ContentRound() || kRoundsAfterAGameToday[at] == ContentRound())
                rounds.push_back(r);
        }
        return rounds;
    }
};
