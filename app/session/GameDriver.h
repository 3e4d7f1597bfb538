// Plays the game scene through the harness as a person would: real taps on
// the new-round screen, the deck cards and the card view, read back from the
// labels on screen. The headless demonstration and the tests share it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace engine {
class Harness;
class Object;
}  // namespace engine

class GameManage;

namespace session {

class GameDriver {
public:
    // With realTime each frame also waits a millisecond of wall-clock time,
    // so answers of a real server arrive while frames run.
    GameDriver(engine::Harness& harness, bool realTime);

    // Steps frames of frameSeconds until done() holds, for at most seconds of
    // frame time (and, with realTime, of wall-clock time).
    engine::Result<void> Until(const std::function<bool()>& done, double seconds,
                               float frameSeconds = 1.0f / 60.0f);

    // Runs frames for this much frame time (an animation settling).
    void Wait(double seconds);

    // The game scene's controller, null outside the game scene.
    GameManage* Game() const;

    bool NewRoundShown() const;
    bool NoticeShown() const;
    bool WaitingShown() const;
    // The label at path, or a text saying there is none.
    std::string TextAt(std::string_view path) const;
    std::string RoundTitle() const;
    std::string SipText() const;

    // Closes the new-round screen and waits until the table is in play (or
    // the no-content notice shows).
    engine::Result<void> CloseNewRound(double seconds = 20);
    // Deck cards on the table, in dealing order, and those a finger can reach.
    std::vector<engine::Object*> DeckCards() const;
    std::vector<engine::Object*> TappableDeckCards(std::optional<int> mode = std::nullopt) const;
    // Taps the deck card pick chooses among the tappable ones (by index);
    // returns its mode.
    engine::Result<int> TapDeckCard(const std::function<size_t(size_t count)>& pick,
                                    std::optional<int> mode = std::nullopt);
    // Waits until the card view has turned over and takes taps.
    engine::Result<void> WaitCardOpen();
    bool CardViewShown() const;
    std::string Progress() const;
    std::string Statement() const;
    engine::Result<void> CloseCard();
    engine::Result<void> Like(bool like);

    // The round-5 dashboard.
    bool DashboardShown() const;
    // Taps through the first-use tips while they show.
    engine::Result<void> TapTipsAway();
    bool TipShown(int which) const;
    // Its rows (1 to the number of players) and their names.
    int DashboardRows() const;
    std::string RowName(int row) const;
    engine::Result<void> TapRow(int row);
    std::string SubmitLabel() const;
    engine::Result<void> Submit();

    // The ranking: the page on show (its amount label and its rows) and the next page.
    bool RankingShown() const;
    std::string RankingAmount() const;
    std::vector<std::string> RankingRows() const;
    engine::Result<void> NextRankingPage();

private:
    engine::Harness& harness;
    bool realTime;
};

}  // namespace session
