// A game in progress, kept in the data folder after every card so that the
// group can pick it up again when the app or the page is started anew (a
// phone's browser kills tabs in the background; a call interrupts a party).
// Only a game of today is offered again; a finished or left game removes it,
// but a game ended by a confirmation that its ranking can still take back is
// kept until the ranking pages on or is left.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/CustomChallenge.h"
#include "app/data/TamskChallenge.h"

namespace engine {
class DataFolder;
class Log;
}  // namespace engine

struct SavedGame {
    static constexpr std::string_view kFileName = "/SavedGame.json";

    // GameData::TodayKey() when it was saved: a game of another day is not offered.
    std::string day;
    int round = 1;
    std::array<int, 6> roundList{};
    // The place in the round of the card shown next (1 = none shown yet).
    int progress = 1;
    int nextQuestion = 0;
    // The round's cards; empty when the round has not been dealt yet (its
    // opening is shown again and the cards fetched anew).
    std::vector<ChallengeClass::TamskChallenge> deck;
    std::vector<CustomChallengeClass::CustomChallenge> custom;
    std::vector<int> shown;
    bool dealtOffline = false;
    std::vector<int> packs;
    // The roster it was played by, in order, with each player's points.
    std::vector<std::string> names;
    std::vector<int> points;
    // Round 5's dashboard was open, with these rows marked (roster order).
    bool dashboardOpen = false;
    std::vector<bool> marks;
    // The card that dashboard answers, which heads it.
    std::string statement;
    // Cards closed so far in the game, for the turn order (absent in files
    // written before it: 0).
    int cardsClosed = 0;
    // Round 5's last confirmation, with these rows marked, can still be
    // taken back on the table (until the next card is taken).
    std::vector<bool> undoMarks;
    // The game ended on the ranking, whose first page can still take the
    // last confirmation back: the rest is the dashboard before it, marks and
    // all, as the undo brings it back.
    bool ended = false;
    // The age setting the game is played in (the pack screen sets it for a
    // new game; a resumed one skips that screen). None in files written
    // before it: the game keeps the one in force.
    std::optional<bool> adult;

    friend bool operator==(const SavedGame&, const SavedGame&) = default;
};

namespace saved_game {

// Writes the game whole, atomically; a failure is logged (the game goes on).
void Save(engine::DataFolder& files, engine::Log& log, const SavedGame& game);
// The kept game, if there is one that can be read; a file that cannot is
// kept aside (".bad") and logged.
std::optional<SavedGame> Load(engine::DataFolder& files, engine::Log& log);
void Clear(engine::DataFolder& files, engine::Log& log);

// Whether the kept game may be resumed today by this roster.
bool Resumable(const SavedGame& game, std::string_view today, const std::vector<std::string>& roster);

}  // namespace saved_game
