/*
 * Plays the game from outside through the harness: it taps objects by their scene paths, steps
 * frames, and reads labels and visible panels back. Objects are looked up again on each call
 * rather than kept, so a scene change between calls leaves no stale pointer here. Actions hand
 * back the harness's error or a timeout as a Result. Most of them only tap; CloseNewRound and
 * WaitCardOpen go on stepping frames through Until, so WaitCardOpen belongs after TapDeckCard when
 * the opened card is to be read.
 */
#include "app/session/GameDriver.h"

#include <chrono>
#include <thread>

#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/players/GameOverManager.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace session {

namespace {
// These paths must match the object names in the scenes. The card face lies under the card view
// and the rows under the dashboard, so renaming a parent means changing both of its constants.
constexpr const char* kCardView = "Canvas/CardView";
constexpr const char* kCardFace = "Canvas/CardView/CardChallenge/CardUp";
constexpr const char* kDashboard = "Canvas/Round5PlayerPanel";
constexpr const char* kRows = "Canvas/Round5PlayerPanel/Card/Scroll View_player/Viewport/Content";
constexpr const char* kRanking = "Canvas/safearea/Result";
}  // namespace

GameDriver::GameDriver(Harness& harness, bool realTime) : harness(harness), realTime(realTime) {}

// The condition is tested before the first step, so one that already holds costs no frame, and
// again after the last step before giving up.
Result<void> GameDriver::Until(const std::function<bool()>& done, double seconds, float frameSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    double frameTime = 0;
    while (!done()) {
        // In real time both clocks must run out: game time alone can race ahead of work that takes
        // wall-clock time, and a slow machine can pass the deadline after too few frames.
        if (frameTime > seconds && (!realTime || std::chrono::steady_clock::now() > deadline))
            return Error{"not so after " + std::to_string(seconds) + " seconds"};
        harness.Step(1, frameSeconds);
        frameTime += frameSeconds;
        if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Steps whole frames of a sixtieth of a second with no condition to end it early; zero or less
// steps none.
void GameDriver::Wait(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
        harness.Step(1, 1.0f / 60.0f);
        if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool GameDriver::NewRoundShown() const {
    return harness.IsActive("Canvas/NewRound");
}

bool GameDriver::NoticeShown() const {
    return harness.IsActive("Canvas/NoContent");
}

bool GameDriver::WaitingShown() const {
    return harness.IsActive("Persistent/Waiting");
}

// Null when the current scene has no Canvas or its Canvas carries no GameManage, so callers must
// check.
GameManage* GameDriver::Game() const {
    Object* root = harness.Find("Canvas");
    return root ? root->GetComponent<GameManage>() : nullptr;
}

// A missing label gives a text naming the path instead of an error, so a failed comparison shows
// what was not found.
std::string GameDriver::TextAt(std::string_view path) const {
    auto text = harness.TextOf(path);
    return text ? text.Value() : "(no label at " + std::string(path) + ")";
}

std::string GameDriver::RoundTitle() const {
    return TextAt("Canvas/NewRound/Panel/RoundText");
}

std::string GameDriver::SipText() const {
    return TextAt("Canvas/NewRound/Panel/SipNumberText");
}

Result<void> GameDriver::CloseNewRound(double seconds) {
    if (auto tapped = harness.Tap("Canvas/NewRound/Panel/CloseButton"); !tapped) return tapped;
    return Until(
        [this] {
            // Either outcome ends the wait: the notice, or a filled challenge list with the
            // waiting panel gone. The game is fetched anew on each check and may be null.
            const auto* game = Game();
            return NoticeShown() || (!WaitingShown() && game && !game->Session().ChallengeList.empty());
        },
        seconds);
}

std::vector<Object*> GameDriver::DeckCards() const {
    std::vector<Object*> cards;
    const Object* deck = harness.Find("Canvas/Table/Deck");
    if (!deck) return cards;
    for (size_t i = 0; i < deck->ChildCount(); ++i) {
        // A destroyed card can still be among the deck's children for a while; it must not be
        // counted or tapped.
        if (!deck->Child(i)->IsDestroyPending()) cards.push_back(deck->Child(i));
    }
    return cards;
}

std::vector<Object*> GameDriver::TappableDeckCards(std::optional<int> mode) const {
    std::vector<Object*> reachable;
    auto& input = harness.GetEngine().GetInput();
    for (Object* card : DeckCards()) {
        const auto* select = card->GetComponent<SelectCard>();
        if (!select || (mode && select->cardMode != *mode)) continue;
        // A card counts only if a hit at its centre lands on the card itself, which leaves out one
        // covered there by something else.
        if (input.HitTest(card->GetTransform().WorldCenter()) == card) reachable.push_back(card);
    }
    return reachable;
}

// The pick function gets the number of reachable cards and returns an index, wrapped to fit: 7
// with 3 cards takes index 1. It is not called when there are none, so the modulo never divides by
// zero.
Result<int> GameDriver::TapDeckCard(const std::function<size_t(size_t)>& pick, std::optional<int> mode) {
    auto cards = TappableDeckCards(mode);
    if (cards.empty()) return Error{"no deck card can be tapped"};
    Object* card = cards[pick(cards.size()) % cards.size()];
    // Mode and name are read before the tap, because the card may no longer exist after it.
    const int cardMode = card->GetComponent<SelectCard>()->cardMode;
    const std::string name = card->Name();
    // The harness taps by path, so a name of its own makes the path lead to the chosen card and
    // not to a sibling with the same name.
    card->SetName("TappedDeckCard");
    auto tapped = harness.Tap("Canvas/Table/Deck/TappedDeckCard");
    // The tap's frame may have removed the card (and the whole table, when
    // it ended the round): only a card still on the table gets its name back.
    for (Object* still : DeckCards()) {
        if (still == card) card->SetName(name);
    }
    // Checked only after the name is restored, so a failed tap does not leave the card renamed.
    if (!tapped) return Error{tapped.ErrorText()};
    return cardMode;
}

bool GameDriver::CardViewShown() const {
    return harness.IsActive(kCardView);
}

Result<void> GameDriver::WaitCardOpen() {
    return Until(
        [this] {
            const Object* view = harness.Find(kCardView);
            const auto* card = view ? view->GetComponent<ShowCard>() : nullptr;
            // Waits for the card to report itself open, not just for its view to be active. With
            // steps of 0.1 seconds the limit of 5 comes after about 50 frames.
            return card && card->IsOpen();
        },
        5, 0.1f);
}

std::string GameDriver::Progress() const {
    return TextAt(std::string(kCardFace) + "/InfoRound");
}

std::string GameDriver::Statement() const {
    return TextAt(std::string(kCardFace) + "/Content");
}

Result<void> GameDriver::CloseCard() {
    return harness.Tap("Canvas/CardView/CardChallenge");
}

Result<void> GameDriver::Like(bool like) {
    return harness.Tap(std::string(kCardFace) + (like ? "/Likes/LikeButton" : "/Likes/DislikeButton"));
}

bool GameDriver::DashboardShown() const {
    return harness.IsActive(kDashboard);
}

// 1 means the first tip; any other number means the second.
bool GameDriver::TipShown(int which) const {
    return harness.IsActive(std::string(kDashboard) + (which == 1 ? "/1st_tips_obj" : "/2nd_tips_obj"));
}

Result<void> GameDriver::TapTipsAway() {
    for (int which : {1, 2}) {
        // Tested just before its own tap, so a second tip that appears when the first is tapped
        // away is dismissed too.
        if (!TipShown(which)) continue;
        auto tapped = harness.Tap(std::string(kDashboard) + (which == 1 ? "/1st_tips_obj" : "/2nd_tips_obj"));
        if (!tapped) return tapped;
    }
    return {};
}

// Rows are numbered from 1 and counted up to the first one missing or inactive: with Player1,
// Player2 and Player4 active the result is 2.
int GameDriver::DashboardRows() const {
    int rows = 0;
    while (harness.IsActive(std::string(kRows) + "/Player" + std::to_string(rows + 1))) ++rows;
    return rows;
}

std::string GameDriver::RowName(int row) const {
    return TextAt(std::string(kRows) + "/Player" + std::to_string(row) + "/Text");
}

Result<void> GameDriver::TapRow(int row) {
    return harness.Tap(std::string(kRows) + "/Player" + std::to_string(row));
}

std::string GameDriver::SubmitLabel() const {
    return TextAt(std::string(kDashboard) + "/Card/submit_btn/Text");
}

Result<void> GameDriver::Submit() {
    return harness.Tap(std::string(kDashboard) + "/Card/submit_btn");
}

bool GameDriver::RankingShown() const {
    // Both are needed: the scene may be loaded while its result panel is still hidden.
    return harness.GetEngine().GetScenes().CurrentName() == "Gameover" && harness.IsActive(kRanking);
}

std::string GameDriver::RankingAmount() const {
    return TextAt(std::string(kRanking) + "/SipAmountText");
}

std::vector<std::string> GameDriver::RankingRows() const {
    std::vector<std::string> rows;
    const Object* content = harness.Find(std::string(kRanking) + "/Scroll View/Viewport/Content");
    if (!content) return rows;
    for (size_t i = 0; i < content->ChildCount(); ++i) {
        const Object* row = content->Child(i);
        // Inactive rows and rows about to be removed are skipped, so the list holds just the rows
        // on show, in child order.
        if (!row->ActiveSelf() || row->IsDestroyPending()) continue;
        rows.push_back(GameOverManager::RowReads(*row));
    }
    return rows;
}

Result<void> GameDriver::NextRankingPage() {
    return harness.Tap(std::string(kRanking) + "/NextButton");
}

}  // namespace session
