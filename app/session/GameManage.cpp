#include "app/session/GameManage.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "app/data/SavedGame.h"
#include "app/data/TableRules.h"
#include "app/net/ContentQuery.h"
#include "app/net/ContentServer.h"
#include "app/net/Statements.h"
#include "app/players/DashboardController.h"
#include "app/session/RoundObjManage.h"
#include "app/widgets/BackKey.h"
#include "app/widgets/Waiting.h"
#include "base/Text.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Localize.h"
#include "engine/ui/Text.h"

using namespace engine;
using ChallengeClass::TamskChallenge;

namespace {

constexpr int kTableCards = 18;
constexpr const char* kTodayGameCount = "todaygamecount";
constexpr const char* kShowRateDare = "showratedare";

}  // namespace

void GameManage::Created() {
    // One game at a time: a controller that finds another live one in the
    // scene (or among the objects kept across scenes) removes its own object.
    if (AnotherControllerLives()) {
        Owner().Destroy();
        return;
    }
    if (Object* back = Owner().Find("safearea/back_btn")) {
        if (auto* button = back->GetComponent<Button>()) button->AddListener([this] { GoBackToMainMenu(); });
    }
    busy = Owner().Find("Table/Busy");
    // The overlay is app-wide; the game brings it when no earlier scene did.
    if (!Waiting::instance)
        GetEngine().GetScenes().Clone(waitingTemplate, &GetEngine().GetScenes().Persistent());
    NoContent_obj = CloneCover(noContentTemplate);
    if (NoContent_obj) {
        NoContent_obj->SetActive(false);
        // Back to the pack screen, or to the main menu.
        for (const auto& [path, scene] :
             {std::pair{"Panel/ToLevel", "Level"}, std::pair{"Panel/ToMainMenu", "MainMenu"}}) {
            Object* button = NoContent_obj->Find(path);
            auto* tap = button ? button->GetComponent<Button>() : nullptr;
            if (tap) tap->AddListener([this, scene = std::string(scene)] { ChangeScene(scene); });
        }
        if (Object* retry = NoContent_obj->Find("Panel/Retry")) {
            if (auto* tap = retry->GetComponent<Button>()) tap->AddListener([this] { RetryContent(); });
        }
    }
    lastCardButton = Owner().Find("LastCard");
    turnLabel = Owner().Find("TurnLabel");
    if (lastCardButton) {
        if (auto* tap = lastCardButton->GetComponent<Button>()) tap->AddListener([this] { ShowLastCard(); });
    }
    OfferLastCard(false);
    undoButton = Owner().Find("UndoAnswer");
    if (undoButton) {
        if (auto* tap = undoButton->GetComponent<Button>()) tap->AddListener([this] { UndoLastAnswer(); });
    }
    OfferUndo(false);
}

bool GameManage::AnotherControllerLives() const {
    bool found = false;
    std::function<void(const Object&)> visit = [&](const Object& object) {
        if (found || object.IsDestroyPending()) return;
        if (const auto* other = object.GetComponent<GameManage>(); other && other != this) {
            found = true;
            return;
        }
        for (size_t i = 0; i < object.ChildCount(); ++i) visit(*object.Child(i));
    };
    GetEngine().GetScenes().ForEachRoot(visit);
    return found;
}

// Game start.
void GameManage::Started() {
    if (Owner().IsDestroyPending()) return;
    // Opened on its own (no roster screen before it), the game plays for
    // the group and packs stored on the device.
    if (GameData::PlayersList().empty()) GameData::LoadPlayer();
    if (GameData::PackSelected().empty()) GameData::LoadPackSelected();
    // The phone lies on the table between turns: its screen stays on for
    // the game and only for it.
    GetEngine().GetSystem().KeepScreenAwake(true);
    keptScreenAwake = true;
    turnOrder = table_rules::Read(GetEngine().GetSettings()).turnOrder;
    // The ranking's undo: back to the last dashboard of the game it ended.
    if (auto back = GameData::TakeGoBackRequest(); back && ResumeGame(*back)) {
        KeepGame(false);
        return;
    }
    if (GameData::TakeResumeRequest() && ResumeKeptGame()) return;
    // A new game replaces whatever game was kept, and the ranking's undo of
    // the game before.
    ForgetKeptGame();
    (void)GameData::TakeLastAnswerUndo();
    session.round = 0;
    session.iNextQuestion = 0;
    session.cardsClosed = 0;
    ShowTurn();
    for (auto& player : GameData::PlayersList()) player->point = 0;
    auto& settings = GetEngine().GetSettings();
    settings.SetInt(kTodayGameCount, settings.GetInt(kTodayGameCount, 0) + 1);
    session.currentRoundList = GameData::PartyFinishedToday() ? GameSession::kRoundsAfterAGameToday
                                                              : GameSession::kRoundsFirstGameToday;
    ScreenVariablesSetting();
    StartTask(LoadingCustomChallenge());
    StartNewRound();
}

void GameManage::OnDestroyed() {
    if (keptScreenAwake) GetEngine().GetSystem().KeepScreenAwake(false);
    // The overlay outlives the scene; leave it hidden if this game showed it.
    if (waitingShownByUs) Waiting::HideWaiting();
}

void GameManage::Update(float) {
    // The new-round screen shows the round's title itself; the no-content
    // notice's own title is the one thing to read then.
    // The notice is cloned once and kept hidden: only a shown one covers.
    const auto covers = [this](const char* name) {
        const Object* screen = Owner().Find(name);
        return screen && screen->ActiveSelf() && !screen->IsDestroyPending();
    };
    // In a landscape window the open card and the dashboard's tips stand
    // under the title's row: the title and the turn give way to them.
    const engine::Vec2 window = GetEngine().GetScreen().Size();
    const bool cardUnderTitle =
        window.x > window.y && (covers("CardView") || covers("Round5PlayerPanel/1st_tips_obj") ||
                                covers("Round5PlayerPanel/2nd_tips_obj"));
    const bool tableInSight = !covers("NewRound") && !covers("NoContent") && !cardUnderTitle;
    if (roundTitle) roundTitle->SetActive(tableInSight);
    if (turnLabel) turnLabel->SetActive(turnOrder && tableInSight && !GameData::PlayersList().empty());
    ShowTableBusy();
}

void GameManage::ShowTableBusy() {
    // Until the round's cards are there (the overlay may have been cancelled)
    // the deck lies dimmed under a busy mark that keeps taps off it.
    if (!busy) return;
    const bool waiting = session.ChallengeList.empty() && !noContentShown;
    if (busy->ActiveSelf() != waiting) busy->SetActive(waiting);
}

void GameManage::ScreenVariablesSetting() {
    const Vec2 size = GetEngine().GetScreen().Size();
    screen_w = size.x;
    screen_h = size.y;
    startpos_x = 0.25f * screen_w;
    endpos_x = screen_w - 0.25f * screen_w;
    startpos_y = 0.25f * screen_h;
    endpos_y = screen_h - 0.25f * screen_h;
}

std::string GameManage::RoundHeading(int round) {
    // The table names the round in full; the new-round screen shows the
    // number large above the title instead.
    auto& texts = GetEngine().GetLocalization();
    const std::string n = std::to_string(round);
    return texts.Text("Gameplay/RoundLabel") + " " + n + " \u00B7 " + texts.Text("Gameplay/Round" + n);
}

void GameManage::StartNewRound() {
    session.iChallengeInRoundProgress = 1;
    ++session.round;
    session.iChallengeInRoundMax = GameSession::kCardsPerRound[static_cast<size_t>(session.round)];
    ShowRoundTitle();
    if (Object* screen = CloneCover(round_obj)) {
        if (auto* opening = screen->GetComponent<RoundObjManage>()) {
            // The screen lies in this controller's scene, so it goes with it.
            opening->onClosed = [this] { NewRoundScreenClosed(); };
            opening->ShowNewRound(session.round);
        }
    }
    StartTask(ieLoadContent(session.round));
    session.iNextQuestion = 0;
    ClearCardInDeck();
    InstantiateCards();
}

void GameManage::ShowTurn() {
    auto* label = turnLabel ? turnLabel->GetComponentInChildren<Text>() : nullptr;
    const auto& players = GameData::PlayersList();
    if (!label || !turnOrder || players.empty()) return;
    const auto& player = players[table_rules::TurnOf(session.cardsClosed, players.size())];
    std::string text = GetEngine().GetLocalization().Text("TableRules/picks");
    if (auto at = text.find("{name}"); at != std::string::npos)
        text.replace(at, 6, player ? player->name : "");
    label->SetText(text);
}

void GameManage::ShowRoundTitle() {
    if (!roundTitle) return;
    if (auto* title = roundTitle->GetComponent<Text>()) title->SetText(RoundHeading(session.round));
}

void GameManage::ClearCardInDeck() {
    if (!cardParent) return;
    for (size_t i = 0; i < cardParent->ChildCount(); ++i) cardParent->Child(i)->Destroy();
}

void GameManage::InstantiateCards() {
    // The window may have changed since the last deal.
    ScreenVariablesSetting();
    const auto& packs = GameData::PackSelected();
    assert(!packs.empty());
    for (int i = 0; i < kTableCards; ++i)
        InstantiateCardWithValue(packs[static_cast<size_t>(i) % packs.size()]);
    if (session.round == 4 && !GetEngine().GetSettings().HasKey(kShowRateDare))
        InstantiateCardWithValue(kRateUsMode);
    if (!session.CustomList.empty()) InstantiateCardWithValue(kCustomMode);
}

void GameManage::InstantiateCardWithValue(int val) {
    if (!cardParent) return;
    auto& random = GetEngine().GetRandom();
    const float x = random.Range(startpos_x, endpos_x);
    const float y = random.Range(startpos_y, endpos_y);
    const float angle = random.Range(0.0f, 360.0f);
    Object* card =
        GetEngine().GetScenes().Clone(cardDownTemplate, cardParent.target, Vec3{x, y, 0}, Vec3{0, 0, angle});
    if (!card) return;
    if (auto* deck = card->GetComponent<SelectCard>()) {
        deck->onTapped = [this](const Transform& from, int mode) { return ClickOnCard(from, mode); };
        deck->InitCard(val);
    }
    card->GetTransform().localScale = {1, 1, 1};
    PinToTable(card->GetTransform());
}

void GameManage::PinToTable(Transform& card) const {
    // Anchored at its place as a share of the table's rectangle, the card
    // keeps that place when the window is resized or turned, as the table
    // stretches and the fitting scales it.
    const Transform::Quad table = cardParent->GetTransform().WorldQuad();
    const Vec2 topLeft = table.corner[0];
    const Vec2 size{table.corner[2].x - topLeft.x, table.corner[2].y - topLeft.y};
    if (size.x <= 0 || size.y <= 0) return;
    const Vec3 at = card.WorldPosition();
    const Vec2 share{(at.x - topLeft.x) / size.x, (at.y - topLeft.y) / size.y};
    card.anchorMin = card.anchorMax = share;
    card.anchoredPosition = {0, 0};
}

bool GameManage::ClickOnCard(const Transform& t, int mode) {
    // Until the round's cards are there (after a cancelled wait) the table
    // is not in play.
    if (session.ChallengeList.empty()) return false;
    // The card view shows the card's own back and colours: a pack card may
    // come from another pack than the deck card's.
    int shownMode = mode;
    switch (KindOf(mode)) {
        case CardKind::Shared:
            // Never on the table: shared cards are dealt as custom cards.
        case CardKind::Custom:
            if (session.CustomList.empty()) return false;
            shownMode = kCustomMode;
            session.currentChallenge = GetCustomCard();
            break;
        case CardKind::RateUs:
            session.currentChallenge = GetRateUsCard();
            break;
        case CardKind::Pack: {
            auto card = GetCard(mode);
            if (!card) {
                // Nothing of the chosen packs to give: the same way out as a
                // round without cards.
                ShowNoContent(session::NoContentCause::TooFewCards);
                return false;
            }
            session.currentChallenge = std::move(*card);
            shownMode = session.currentChallenge.mode;
            break;
        }
    }
    Object* view = CloneCover(cardUpTemplate);
    if (!view) return false;
    // The card closed before is no longer offered once the next is taken.
    OfferLastCard(false);
    lastCard.reset();
    // Nor is the last confirmation's undo.
    OfferUndo(false);
    lastAnswer.reset();
    openCard = {shownMode, session.currentChallenge,
                std::to_string(session.iChallengeInRoundProgress) + "/" +
                    std::to_string(session.iChallengeInRoundMax)};
    if (auto* card = view->GetComponent<ShowCard>()) {
        card->onClosed = [this, card] { CardShowOver(card->Skipped()); };
        card->InitCard(shownMode, t, session.currentChallenge, openCard.place);
    }
    return true;
}

void GameManage::CardShowOver(bool skipped) {
    ++session.cardsClosed;
    ShowTurn();
    lastCard = openCard;
    OfferLastCard(true);
    if (session.round == 5 && !skipped) ShowRound5PlayerPanel();
    ++session.iChallengeInRoundProgress;
    const bool roundOver = session.iChallengeInRoundMax < session.iChallengeInRoundProgress;
    if (roundOver && session.round != 5) {
        StartNewRound();
    } else if (roundOver && skipped) {
        // The last card of the game, skipped: no dashboard to end it.
        GameOver();
        return;
    }
    KeepGame(roundOver);
}

void GameManage::OfferLastCard(bool offered) {
    if (lastCardButton) lastCardButton->SetActive(offered);
}

bool GameManage::LastCardOffered() const {
    return lastCard.has_value() && lastCardButton && lastCardButton->ActiveSelf();
}

void GameManage::ShowLastCard() {
    if (!lastCard) return;
    Object* view = CloneCover(cardUpTemplate);
    auto* card = view ? view->GetComponent<ShowCard>() : nullptr;
    if (!card) return;
    // The offer would show through the view's dimming as a dead button.
    OfferLastCard(false);
    card->onClosed = [this] { OfferLastCard(lastCard.has_value()); };
    card->ShowAgain(lastCard->mode, lastCard->card, lastCard->place);
}

DashboardController* GameManage::ShowRound5PlayerPanel() {
    Object* panel = CloneCover(Round5PlayerPanelTemplate);
    auto* dashboard = panel ? panel->GetComponent<DashboardController>() : nullptr;
    if (dashboard) {
        dashboard->onAnswered = [this, dashboard] {
            std::vector<bool> marks;
            for (const auto& player : GameData::PlayersList())
                marks.push_back(player && dashboard->PlayerState(player));
            lastAnswer = std::move(marks);
            ClosePanel5Round();
        };
        dashboard->ShowStatement(session.currentChallenge.question);
        dashboard->onMarked = [this] { KeepGame(false); };
    }
    return dashboard;
}

void GameManage::OfferUndo(bool offered) {
    if (undoButton) undoButton->SetActive(offered);
}

void GameManage::UndoLastAnswer() {
    if (!lastAnswer) return;
    const std::vector<bool> marks = *std::exchange(lastAnswer, std::nullopt);
    OfferUndo(false);
    auto& players = GameData::PlayersList();
    for (size_t i = 0; i < players.size() && i < marks.size(); ++i) {
        if (players[i] && marks[i]) players[i]->point -= 1;
    }
    ReopenDashboard(marks);
    KeepGame(false);
}

void GameManage::ReopenDashboard(const std::vector<bool>& marks) {
    DashboardController* dashboard = ShowRound5PlayerPanel();
    if (!dashboard) return;
    const auto& players = GameData::PlayersList();
    for (size_t i = 0; i < players.size() && i < marks.size(); ++i)
        dashboard->SetPlayerState(players[i], marks[i]);
    dashboard->DisplayButtonText();
}

void GameManage::GameOver(const SavedGame* undoable) {
    if (undoable) {
        // Kept for the ranking's undo, which a restart must not lose.
        SavedGame kept = *undoable;
        kept.ended = true;
        saved_game::Save(GetEngine().GetFiles(), GetEngine().GetLog(), kept);
    } else {
        ForgetKeptGame();
    }
    GameData::FinishedGame();
    if (auto loaded = GetEngine().GetScenes().Load("Gameover"); !loaded)
        GetEngine().GetLog().Write("GameManage: " + loaded.ErrorText());
}

void GameManage::ClosePanel5Round() {
    if (session.iChallengeInRoundMax < session.iChallengeInRoundProgress) {
        if (lastAnswer) {
            // The ranking offers to go back to this dashboard, as it was
            // before the confirmation.
            SavedGame before = GameNow(false);
            before.dashboardOpen = true;
            before.marks = *lastAnswer;
            before.statement = session.currentChallenge.question;
            for (size_t i = 0; i < before.points.size() && i < before.marks.size(); ++i)
                before.points[i] -= before.marks[i] ? 1 : 0;
            before.undoMarks.clear();
            GameOver(&before);
            GameData::KeepLastAnswerUndo(std::move(before));
            return;
        }
        GameOver();
    } else {
        OfferUndo(lastAnswer.has_value());
        KeepGame(false);
    }
}

void GameManage::ChangeScene(const std::string& scenename) {
    // Every way out of the scene but the ranking leaves the game.
    ForgetKeptGame();
    auto& scenes = GetEngine().GetScenes();
    std::string scene = scenename;
    if (!scenes.LayoutExists(scene)) {
        // Builds without the menus: a new game is where the group can start again.
        GetEngine().GetLog().Write("GameManage: no scene \"" + scene + "\"; a new game starts instead");
        scene = "Gameplay";
    }
    if (auto loaded = scenes.Load(scene); !loaded)
        GetEngine().GetLog().Write("GameManage: " + loaded.ErrorText());
}

void GameManage::GoBackToMainMenu() {
    auto& texts = GetEngine().GetLocalization();
    AlertDialog dialog;
    dialog.title = texts.Text("quit");
    dialog.message = texts.Text("back to main");
    dialog.positiveLabel = texts.Text("yes");
    dialog.negativeLabel = texts.Text("no");
    dialog.onPositive = [this] { ChangeScene("MainMenu"); };
    dialog.positiveLoses = true;  // the game is lost
    GetEngine().GetAlerts().Show(std::move(dialog));
}

void GameManage::NewRoundScreenClosed() {
    StartTask(WaitForRoundCards());
}

Task GameManage::WaitForRoundCards() {
    // The notice, once shown, is never hidden behind the overlay.
    if (!noContentShown) {
        Waiting::ShowWaiting([this](bool) { GoBackToMainMenu(); });
        waitingShownByUs = true;
    }
    while (session.ChallengeList.empty()) co_await NextFrame{};
    if (waitingShownByUs) Waiting::HideWaiting();
    waitingShownByUs = false;
}

void GameManage::ShowNoContent(session::NoContentCause cause) {
    noContentShown = true;
    Waiting::HideWaiting();
    waitingShownByUs = false;
    if (!NoContent_obj) return;
    const auto& text = session::NoContentTextOf(cause);
    if (Object* message = NoContent_obj->Find("Panel/Message")) {
        if (auto* label = message->GetComponent<Localize>()) label->SetTerm(std::string(text.messageTerm));
    }
    if (Object* retry = NoContent_obj->Find("Panel/Retry")) retry->SetActive(text.offersRetry);
    // The panel grows by the retry button's row when it has one.
    if (Object* panel = NoContent_obj->Find("Panel"))
        panel->GetTransform().sizeDelta.y = text.offersRetry ? 740.0f : 680.0f;
    NoContent_obj->SetActive(true);
}

void GameManage::RetryContent() {
    if (!noContentShown) return;
    noContentShown = false;
    if (NoContent_obj) NoContent_obj->SetActive(false);
    // The wait that began when the round's opening closed is still waiting
    // for the cards; it hides the overlay once they are there.
    Waiting::ShowWaiting([this](bool) { GoBackToMainMenu(); });
    waitingShownByUs = true;
    StartTask(ieLoadContent(session.round));
}

Object* GameManage::CloneCover(const TemplateRef& layout) {
    Object* cover = GetEngine().GetScenes().Clone(layout, &Owner());
    // A covering screen without a back of its own (the round's opening, the
    // dashboard) answers the key as the back button over it does, also when
    // it lies over one that has one (the notice).
    if (cover && !cover->GetComponent<BackKey>())
        cover->AddComponent<BackKey>().onBack = [this] { GoBackToMainMenu(); };
    // The top bar (with the back button) stays over every covering screen.
    if (Object* bar = Owner().Find("safearea")) bar->SetSiblingIndex(Owner().ChildCount());
    return cover;
}

// ---- Card choice ----

std::string GameManage::MemoryKey(std::string_view pack, int gameRound) {
    return CHALLENGEDONE_PPREF + std::string(pack) + std::to_string(gameRound);
}

bool GameManage::Remembered(std::string_view m, std::string_view id) const {
    auto& settings = GetEngine().GetSettings();
    for (int gameRound : session.RoundsOfTheContentRound()) {
        const std::string key = MemoryKey(m, gameRound);
        if (!settings.HasKey(key)) continue;
        for (const auto& piece : base::SplitPieces(settings.GetString(key), ',')) {
            if (piece == id) return true;
        }
    }
    return false;
}

bool GameManage::Played(const TamskChallenge& card) const {
    if (GameData::Soft() || card.id == -1) return false;
    return session.shownThisGame.count(card.id) ||
           Remembered(std::to_string(card.mode), std::to_string(card.id));
}

bool GameManage::QuestionIsOk(const std::string& m) {
    if (GameData::Soft()) return true;
    const TamskChallenge& c = session.ChallengeList[static_cast<size_t>(session.iNextQuestion)];
    const std::string id = std::to_string(c.id);
    if (id == "-1") return true;
    // Game rounds that ask for the same content round deal the same cards:
    // a card played in any of them is played, whichever key holds it.
    if (Remembered(m, id)) return false;
    auto& settings = GetEngine().GetSettings();
    const std::string key = MemoryKey(m, session.round);
    settings.SetString(key, settings.HasKey(key) ? settings.GetString(key) + "," + id : id);
    return true;
}

bool GameManage::Admit(size_t i, int mode) {
    if (session.ChallengeList[i].mode != mode) return false;
    session.iNextQuestion = static_cast<int>(i);
    if (!GameData::Soft() && session.shownThisGame.count(session.ChallengeList[i].id)) return false;
    return QuestionIsOk(std::to_string(mode));
}

bool GameManage::ListHoldsPack(int mode) const {
    return std::any_of(session.ChallengeList.begin(), session.ChallengeList.end(),
                       [mode](const TamskChallenge& c) { return c.mode == mode; });
}

std::optional<TamskChallenge> GameManage::GetCard(int mode) {
    assert(!session.ChallengeList.empty());
    if (!ListHoldsPack(mode)) {
        // The round has no card of this pack (soft mode has few): the next
        // chosen pack that has one deals it, under that pack's own memory.
        const auto& packs = GameData::PackSelected();
        const auto at = std::find(packs.begin(), packs.end(), mode);
        const size_t after = at == packs.end() ? 0 : static_cast<size_t>(at - packs.begin()) + 1;
        for (size_t k = 0; k < packs.size(); ++k) {
            const int other = packs[(after + k) % packs.size()];
            if (other != mode && ListHoldsPack(other)) return GetCard(other);
        }
        return std::nullopt;
    }
    const size_t count = session.ChallengeList.size();
    const auto chosen = [&](size_t i) {
        if (!GameData::Soft()) session.shownThisGame.insert(session.ChallengeList[i].id);
        return session.ChallengeList[i];
    };
    const size_t from = static_cast<size_t>(++session.iNextQuestion);
    for (size_t i = from; i < count; ++i) {
        if (Admit(i, mode)) return chosen(i);
    }
    // Cards of this pack behind the cursor that are still unplayed come
    // before forgetting the pack's memory.
    for (size_t i = 0; i < std::min(from, count); ++i) {
        if (Admit(i, mode)) return chosen(i);
    }
    ResetIdDone(mode);
    session.iNextQuestion = 0;
    // The pack is used up: the memory starts over, with a card not yet shown
    // in this game where there is one.
    std::optional<size_t> first, fresh;
    for (size_t i = 0; i < count; ++i) {
        if (session.ChallengeList[i].mode != mode) continue;
        if (!first) first = i;
        if (!fresh && !session.shownThisGame.count(session.ChallengeList[i].id)) fresh = i;
    }
    assert(first && "the list holds a card of the pack");
    const size_t pick = fresh ? *fresh : *first;
    session.iNextQuestion = static_cast<int>(pick);
    QuestionIsOk(std::to_string(mode));
    return chosen(pick);
}

void GameManage::ResetIdDone(int mode) {
    GetEngine().GetLog().Write("ALL DONE, RESET");
    // Only the cards this round could deal are forgotten: a key shared with
    // another content round (game round 1 asks for round 1 or 2) keeps that
    // round's cards, and cards this group's query does not select stay
    // played for the groups that get them.
    std::set<std::string> dealt;
    for (const auto& c : session.ChallengeList) {
        if (c.mode == mode) dealt.insert(std::to_string(c.id));
    }
    auto& settings = GetEngine().GetSettings();
    const std::string pack = std::to_string(mode);
    for (int gameRound : session.RoundsOfTheContentRound()) {
        const std::string key = MemoryKey(pack, gameRound);
        if (!settings.HasKey(key)) continue;
        std::string kept;
        for (const auto& piece : base::SplitPieces(settings.GetString(key), ',')) {
            if (dealt.count(piece)) continue;
            kept += (kept.empty() ? "" : ",") + piece;
        }
        if (kept.empty()) {
            settings.DeleteKey(key);
        } else {
            settings.SetString(key, kept);
        }
    }
}

TamskChallenge GameManage::GetRateUsCard() {
    TamskChallenge card;
    card.id = -1;
    card.mode = kRateUsMode;
    auto& random = GetEngine().GetRandom();
    const std::string term = GameData::Soft()
                                 ? "Gameplay/ratedare" + std::to_string(random.Range(0, 5)) + "soft"
                                 : "Gameplay/ratedare" + std::to_string(random.Range(0, 6));
    card.question = GetEngine().GetLocalization().Text(term);
    return card;
}

TamskChallenge GameManage::GetCustomCard() {
    TamskChallenge card;
    card.id = -1;
    card.mode = kCustomMode;
    const int k = GetEngine().GetRandom().Range(0, static_cast<int>(session.CustomList.size()));
    card.question = session.CustomList[static_cast<size_t>(k)].content;
    card.customRow = session.CustomList[static_cast<size_t>(k)].id;
    session.CustomList.erase(session.CustomList.begin() + k);
    return card;
}

// ---- Content loading ----

Task GameManage::ieLoadContent(int) {
    session.dealtOffline = false;
    const net::ContentAsk ask{
        GetEngine().GetLocalization().LanguageName(),
        net::CurrentContentGame(GameData::PackSelected(), session.currentRoundList, session.round)};
    const auto outcome = co_await net::FetchContent(
        net::ContentServer(GetEngine()),
        net::InitQueryString(GetEngine().GetLocalization(), "Settings/query", GameData::PackSelected(),
                             session.currentRoundList, session.round),
        session.ChallengeList);
    switch (outcome) {
        case net::FetchOutcome::Filled:
            Cache().Keep(ask, session.ChallengeList);
            break;
        case net::FetchOutcome::Failed:
        case net::FetchOutcome::Unparsable:
            // No cards came (an answer that cannot be read is a failed fetch
            // too: the group must see the notice rather than an overlay
            // that never ends). Cards received before may deal the round.
            session.ChallengeList.clear();
            if (DealOffline(ask)) co_return;
            ShowNoContent(Cache().HoldsLanguage(ask.language) ? session::NoContentCauseOf(outcome)
                                                              : session::NoContentCause::NeedsConnection);
            co_return;
        case net::FetchOutcome::EmptyBody:
            break;
    }
    if (net::NeedsNoContentNotice(outcome, session.ChallengeList.size()))
        ShowNoContent(session::NoContentCauseOf(outcome));
    // In play from the next tap on, not from the next update.
    ShowTableBusy();
}

net::ContentCache& GameManage::Cache() {
    if (!contentCache) contentCache.emplace(GetEngine().GetFiles(), GetEngine().GetLog());
    return *contentCache;
}

bool GameManage::DealOffline(const net::ContentAsk& ask) {
    auto cards = Cache().CardsFor(ask);
    const size_t fresh = static_cast<size_t>(
        std::count_if(cards.begin(), cards.end(), [this](const TamskChallenge& c) { return !Played(c); }));
    // As many new cards as the round shows, and never fewer than a live
    // answer needs to be played.
    const size_t needed =
        std::max(net::kNoContentMaxCards + 1,
                 static_cast<size_t>(GameSession::kCardsPerRound[static_cast<size_t>(session.round)]));
    auto& log = GetEngine().GetLog();
    if (fresh < needed) {
        log.Write("Offline: " + std::to_string(fresh) + " kept cards not yet played for this round, " +
                  std::to_string(needed) + " needed");
        return false;
    }
    // The server shuffles every answer; so does the offline deal.
    auto& random = GetEngine().GetRandom();
    for (size_t i = cards.size(); i > 1; --i)
        std::swap(cards[i - 1], cards[static_cast<size_t>(random.Range(0, static_cast<int>(i)))]);
    log.Write("Offline: the round is dealt from " + std::to_string(cards.size()) + " kept cards");
    session.ChallengeList = std::move(cards);
    session.dealtOffline = true;
    if (Object* screen = Owner().Find("NewRound"); screen && !screen->IsDestroyPending()) {
        if (auto* opening = screen->GetComponent<RoundObjManage>()) opening->ShowOffline();
    }
    return true;
}

Task GameManage::LoadingCustomChallenge() {
    co_await net::FetchCustomCards(
        net::ContentServer(GetEngine()),
        net::CustomFetchStatement(GameData::WriterId(), GetEngine().GetLocalization().LanguageName()),
        session.CustomList);
    // The editor's switch is there to keep a card out of the game: only cards
    // switched on (1) are played.
    std::erase_if(session.CustomList,
                  [](const CustomChallengeClass::CustomChallenge& c) { return c.ison != 1; });
    if (!GameData::SharedOn()) co_return;
    // Another group's cards join the group's own, dealt the same way; the
    // server sends only those switched on. The device's own code would
    // bring its own cards twice.
    std::vector<CustomChallengeClass::CustomChallenge> shared;
    co_await net::FetchCustomCards(net::ContentServer(GetEngine()),
                                   net::SharedCardsStatement(GameData::SharedCode()), shared);
    for (auto& card : shared) {
        const bool known = std::any_of(session.CustomList.begin(), session.CustomList.end(),
                                       [&](const auto& own) { return own.id == card.id; });
        if (known) continue;
        card.ison = 1;
        session.CustomList.push_back(std::move(card));
    }
}

// ---- The kept game ----

void GameManage::KeepGame(bool roundOpening) {
    saved_game::Save(GetEngine().GetFiles(), GetEngine().GetLog(), GameNow(roundOpening));
}

SavedGame GameManage::GameNow(bool roundOpening) const {
    SavedGame game;
    game.day = GameData::TodayKey();
    game.round = session.round;
    game.roundList = session.currentRoundList;
    game.progress = session.iChallengeInRoundProgress;
    game.nextQuestion = session.iNextQuestion;
    if (!roundOpening) {
        game.deck = session.ChallengeList;
        game.dealtOffline = session.dealtOffline;
    }
    game.custom = session.CustomList;
    game.shown.assign(session.shownThisGame.begin(), session.shownThisGame.end());
    game.packs = GameData::PackSelected();
    const DashboardController* dashboard = nullptr;
    if (Object* panel = Owner().Find("Round5PlayerPanel"); panel && !panel->IsDestroyPending())
        dashboard = panel->GetComponent<DashboardController>();
    game.dashboardOpen = dashboard && !dashboard->Answered();
    if (lastAnswer && undoButton && undoButton->ActiveSelf()) game.undoMarks = *lastAnswer;
    if (game.dashboardOpen || !game.undoMarks.empty()) game.statement = session.currentChallenge.question;
    for (const auto& player : GameData::PlayersList()) {
        if (!player) continue;
        game.names.push_back(player->name);
        game.points.push_back(player->point);
        if (game.dashboardOpen) game.marks.push_back(dashboard->PlayerState(player));
    }
    game.cardsClosed = session.cardsClosed;
    game.adult = GameData::AdultIsOn();
    return game;
}

void GameManage::ForgetKeptGame() {
    saved_game::Clear(GetEngine().GetFiles(), GetEngine().GetLog());
}

bool GameManage::ResumeKeptGame() {
    auto& log = GetEngine().GetLog();
    auto kept = saved_game::Load(GetEngine().GetFiles(), log);
    if (!kept || kept->day != GameData::TodayKey() || !ResumeGame(*kept)) {
        log.Write("GameManage: no game of today for this group to resume; a new game starts");
        return false;
    }
    return true;
}

// The game of a kept file or of the ranking's undo, when this group played it.
bool GameManage::ResumeGame(const SavedGame& game) {
    std::vector<std::string> roster;
    for (const auto& player : GameData::PlayersList()) roster.push_back(player ? player->name : "");
    if (!saved_game::Resumable(game, game.day, roster)) return false;
    GetEngine().GetLog().Write("GameManage: resuming round " + std::to_string(game.round) + " at card " +
                               std::to_string(game.progress));
    GameData::SetPackSelected(game.packs);
    // The next rounds ask for cards of the age this game was dealt.
    if (game.adult) GameData::SetAdultIsOn(*game.adult);
    auto& players = GameData::PlayersList();
    for (size_t i = 0; i < players.size(); ++i) players[i]->point = game.points[i];
    session.currentRoundList = game.roundList;
    session.CustomList = game.custom;
    session.shownThisGame = {game.shown.begin(), game.shown.end()};
    session.cardsClosed = game.cardsClosed;
    ShowTurn();
    ScreenVariablesSetting();
    if (game.deck.empty()) {
        // The last card ended its round: the next one opens as it would have.
        session.round = game.round - 1;
        StartNewRound();
        return true;
    }
    session.round = game.round;
    session.iChallengeInRoundMax = GameSession::kCardsPerRound[static_cast<size_t>(session.round)];
    session.iChallengeInRoundProgress = game.progress;
    session.iNextQuestion = game.nextQuestion;
    session.ChallengeList = game.deck;
    session.dealtOffline = game.dealtOffline;
    ShowRoundTitle();
    ClearCardInDeck();
    InstantiateCards();
    if (game.dashboardOpen) {
        session.currentChallenge.question = game.statement;
        ReopenDashboard(game.marks);
    } else if (!game.undoMarks.empty()) {
        session.currentChallenge.question = game.statement;
        lastAnswer = game.undoMarks;
        OfferUndo(true);
    }
    return true;
}
