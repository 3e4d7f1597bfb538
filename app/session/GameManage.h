// The game scene's controller: runs one game of five rounds for the stored
// group. It counts the rounds, opens each round's new-round screen, loads the
// round's cards from the content server, deals the table of face-down deck
// cards, picks the card behind a tapped deck card (without repeating cards
// the group has played), opens the card view on it, opens the answer
// dashboard after every card of the last round and ends the game.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data/SavedGame.h"
#include "app/net/ContentCache.h"
#include "app/session/GameSession.h"
#include "app/session/NoContentNotice.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/task/Task.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

class DashboardController;

class GameManage : public engine::Component {
public:
    static constexpr const char* TypeName = "GameManage";
    static void DescribeFields(engine::FieldList<GameManage>& f) {
        f.Add("cardParent", &GameManage::cardParent);
        f.Add("cardDownTemplate", &GameManage::cardDownTemplate);
        f.Add("cardUpTemplate", &GameManage::cardUpTemplate);
        f.Add("Round5PlayerPanelTemplate", &GameManage::Round5PlayerPanelTemplate);
        f.Add("round_obj", &GameManage::round_obj);
        f.Add("noContentTemplate", &GameManage::noContentTemplate);
        f.Add("waitingTemplate", &GameManage::waitingTemplate);
        f.Add("roundTitle", &GameManage::roundTitle);
    }

    static constexpr const char* CHALLENGEDONE_PPREF = "listchallengedone";

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;
    void OnDestroyed() override;

    // A deck card's tap (the deck cards this controller deals raise it):
    // picks the card behind it and opens the view on it. False when the
    // table is not in play (the round's cards have not arrived): the deck
    // card then stays where it is.
    bool ClickOnCard(const engine::Transform& from, int mode);
    // The card view was left: counts the card, opens the dashboard in round 5
    // (unless the card was skipped: nobody scores then) and starts the next
    // round when this one's cards are used up. Then keeps the game for a
    // resume.
    void CardShowOver(bool skipped = false);
    // The card closed last, face up and read-only, over the table; offered
    // from its close until the next deck card is tapped.
    void ShowLastCard();
    bool LastCardOffered() const;
    // The new-round screen was closed: wait (behind the overlay) for the cards.
    void NewRoundScreenClosed();
    // Marks today as a day with a finished game and loads "Gameover".
    // undoable: the dashboard before the game's last confirmation, which
    // the ranking may still bring back.
    void GameOver(const SavedGame* undoable = nullptr);
    // Ends the game when round 5's cards are used up, as the dashboard does.
    void ClosePanel5Round();
    // Loads the named scene (the no-content notice's buttons).
    void ChangeScene(const std::string& scenename);
    // The notice's "Try again": hides it and fetches the round's cards again.
    void RetryContent();
    // The leave dialog.
    void GoBackToMainMenu();
    // Opens the dashboard on the card just closed; null when the template
    // gave none.
    DashboardController* ShowRound5PlayerPanel();
    // Takes back round 5's last confirmation, offered from it until the next
    // deck card is tapped: its points go back and its dashboard opens again
    // with the same marks.
    void UndoLastAnswer();

    // Card choice. A pack card of pack mode, or, when the round has no card
    // of that pack, the next card of the next chosen pack that has one;
    // none when no chosen pack has a card in the round.
    std::optional<ChallengeClass::TamskChallenge> GetCard(int mode);
    ChallengeClass::TamskChallenge GetRateUsCard();
    ChallengeClass::TamskChallenge GetCustomCard();
    bool QuestionIsOk(const std::string& m);
    // Forgets the played cards of pack mode that the round's list holds, in
    // the memory of every game round asking for this content round.
    void ResetIdDone(int mode);

    // Content loading (step-wise tasks).
    engine::Task ieLoadContent(int iRound);
    engine::Task LoadingCustomChallenge();

    bool NoContentShown() const { return noContentShown; }

    // This game's state. The screens the controller opens are given what
    // they show and raise events back; the harness driver and the tests
    // read and set it here.
    GameSession& Session() { return session; }
    const GameSession& Session() const { return session; }

    // The deck's card layout (a bench changes the template).
    engine::TemplateRef cardDownTemplate{"templates/DeckCard"};

private:
    GameSession session;
    engine::ObjectRef cardParent;
    engine::TemplateRef cardUpTemplate{"templates/CardView"};
    engine::TemplateRef Round5PlayerPanelTemplate{"templates/Round5PlayerPanel"};
    float screen_w = 0, screen_h = 0;
    float startpos_x = 0, endpos_x = 0, startpos_y = 0, endpos_y = 0;
    engine::Object* NoContent_obj = nullptr;
    engine::TemplateRef round_obj{"templates/NewRound"};
    engine::TemplateRef noContentTemplate{"templates/NoContent"};
    engine::TemplateRef waitingTemplate{"templates/Waiting"};
    engine::ObjectRef roundTitle;
    engine::Object* busy = nullptr;

    // The card closed last, as the card view showed it.
    struct ClosedCard {
        int mode = 0;
        ChallengeClass::TamskChallenge card;
        std::string place;
    };
    std::optional<ClosedCard> lastCard;
    ClosedCard openCard;
    engine::Object* lastCardButton = nullptr;
    void OfferLastCard(bool offered);

    // The marks of the confirmation the undo takes back (roster order); none
    // once the next deck card is tapped.
    std::optional<std::vector<bool>> lastAnswer;
    engine::Object* undoButton = nullptr;
    void OfferUndo(bool offered);
    // The dashboard of the card just closed, with these rows marked.
    void ReopenDashboard(const std::vector<bool>& marks);

    // The kept game: written at the end of every card (a round's opening
    // without its deck when the card ended the round), continued when the
    // main menu asked for it, removed when the game is finished or left.
    void KeepGame(bool roundOpening);
    SavedGame GameNow(bool roundOpening) const;
    bool ResumeKeptGame();
    bool ResumeGame(const SavedGame& game);
    void ForgetKeptGame();
    void ShowRoundTitle();
    // "Sam picks" over the table, when the table rules keep a turn order.
    void ShowTurn();
    bool turnOrder = false;
    engine::Object* turnLabel = nullptr;

    bool AnotherControllerLives() const;
    void ScreenVariablesSetting();
    void StartNewRound();
    // "Round 3 · Turning up the heat": the table's heading of a round.
    std::string RoundHeading(int round);
    void ClearCardInDeck();
    void InstantiateCards();
    void InstantiateCardWithValue(int val);
    void PinToTable(engine::Transform& card) const;
    void ShowTableBusy();
    engine::Task WaitForRoundCards();
    void ShowNoContent(session::NoContentCause cause);
    // Clones a covering screen into the scene, under the top bar.
    engine::Object* CloneCover(const engine::TemplateRef& layout);
    // Whether ChallengeList[i] may be shown for pack mode; records it when so.
    bool Admit(size_t i, int mode);
    bool ListHoldsPack(int mode) const;
    // "listchallengedone" + pack + game round.
    static std::string MemoryKey(std::string_view pack, int gameRound);
    // Whether the memory of a game round asking for this content round
    // holds the card id of pack m.
    bool Remembered(std::string_view m, std::string_view id) const;
    // Whether the group has played the card: in this game, or in an earlier
    // one as the memory remembers. Nothing counts as played in soft mode.
    bool Played(const ChallengeClass::TamskChallenge& card) const;

    // The round's cards from those kept on the device, when they hold
    // enough cards the round's query selects that the group has not played.
    bool DealOffline(const net::ContentAsk& ask);
    net::ContentCache& Cache();
    std::optional<net::ContentCache> contentCache;

    bool noContentShown = false;
    bool waitingShownByUs = false;
    bool keptScreenAwake = false;
};
