#include "app/session/GameManage.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <sstream>
#include <utility>

#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/net/ContentQuery.h"
#include "app/net/ContentServer.h"
#include "app/net/Statements.h"
#include "app/session/RoundObjManage.h"
#include "app/session/Waiting.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Localize.h"
#include "engine/ui/Text.h"

using namespace engine;
using ChallengeClass::TamskChallenge;

GameManage* GameManage::instance = nullptr;

namespace {

constexpr int kTableCards = 18;
constexpr const char* kTodayGameCount = "todaygamecount";
constexpr const char* kShowRateDare = "showratedare";

}  // namespace

void GameManage::Created() {
    if (instance && instance != this) {
        Owner().Destroy();
        return;
    }
    instance = this;
    if (Object* back = Owner().Find("safearea/back_btn")) {
        if (auto* button = back->GetComponent<Button>()) button->AddListener([this] { GoBackToMainMenu(); });
    }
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
}

// Game start.
void GameManage::Started() {
    if (instance != this) return;
    // Opened on its own (no roster screen before it), the game plays for
    // the group and packs stored on the device.
    if (GameData::PlayersList().empty()) GameData::LoadPlayer();
    if (GameData::PackSelected().empty()) GameData::LoadPackSelected();
    round = 0;
    iNextQuestion = 0;
    for (auto& player : GameData::PlayersList()) player->point = 0;
    auto& settings = GetEngine().GetSettings();
    settings.SetInt(kTodayGameCount, settings.GetInt(kTodayGameCount, 0) + 1);
    currentRoundList = GameData::PartyFinishedToday() ? roundA : roundB;
    ScreenVariablesSetting();
    StartTask(LoadingCustomChallenge());
    StartNewRound();
}

void GameManage::OnDestroyed() {
    if (instance != this) return;
    instance = nullptr;
    // The overlay outlives the scene; leave it hidden if this game showed it.
    if (waitingShownByUs) Waiting::HideWaiting();
}

// Escape and the window's back act as the back control of whatever covers
// the table: the open dialog's "no", the overlay's cancel, or the leave dialog.
void GameManage::Update(float) {
    // The new-round screen shows the round's title itself.
    if (roundTitle) roundTitle->SetActive(!Owner().Find("NewRound"));
    auto& input = GetEngine().GetInput();
    if (!input.KeyPressed("escape") && !input.KeyPressed("back")) return;
    auto& alerts = GetEngine().GetAlerts();
    if (alerts.IsShown()) {
        alerts.Close();
    } else if (Waiting::IsShown()) {
        Waiting::instance->Cancel();
    } else {
        GoBackToMainMenu();
    }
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

void GameManage::StartNewRound() {
    iChallengeInRoundProgress = 1;
    ++round;
    iChallengeInRoundMax = questionNumberByRound[static_cast<size_t>(round)];
    if (roundTitle) {
        if (auto* title = roundTitle->GetComponent<Text>())
            title->SetText(GetEngine().GetLocalization().Text("Gameplay/Round" + std::to_string(round)));
    }
    if (Object* screen = CloneCover(round_obj)) {
        if (auto* opening = screen->GetComponent<RoundObjManage>()) {
            // Through the instance: the screen may outlive this scene's session.
            opening->onClosed = [] {
                if (GameManage::instance) GameManage::instance->NewRoundScreenClosed();
            };
            opening->ShowNewRound(round);
        }
    }
    StartTask(ieLoadContent(round));
    iNextQuestion = 0;
    ClearCardInDeck();
    InstantiateCards();
}

void GameManage::ClearCardInDeck() {
    if (!cardParent) return;
    for (size_t i = 0; i < cardParent->ChildCount(); ++i) cardParent->Child(i)->Destroy();
}

void GameManage::InstantiateCards() {
    const auto& packs = GameData::PackSelected();
    assert(!packs.empty());
    for (int i = 0; i < kTableCards; ++i)
        InstantiateCardWithValue(packs[static_cast<size_t>(i) % packs.size()]);
    if (round == 4 && !GetEngine().GetSettings().HasKey(kShowRateDare)) InstantiateCardWithValue(-1);
    if (!CustomList.empty()) InstantiateCardWithValue(-2);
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
    if (auto* deck = card->GetComponent<SelectCard>()) deck->InitCard(val);
    card->GetTransform().localScale = {1, 1, 1};
}

bool GameManage::ClickOnCard(const Transform& t, int mode) {
    return instance && instance->_ClickOnCard(t, mode);
}

bool GameManage::_ClickOnCard(const Transform& t, int mode) {
    // Until the round's cards are there (after a cancelled wait) the table
    // is not in play.
    if (ChallengeList.empty()) return false;
    if (mode == -2 && CustomList.empty()) return false;
    currentChallenge = mode == -2 ? GetCustomCard() : mode == -1 ? GetRateUsCard() : GetCard(mode);
    Object* view = CloneCover(cardUpTemplate);
    if (!view) return false;
    if (auto* card = view->GetComponent<ShowCard>()) card->InitCard(mode, t);
    return true;
}

void GameManage::CardShowOver() {
    if (round == 5) ShowRound5PlayerPanel();
    ++iChallengeInRoundProgress;
    if (iChallengeInRoundMax < iChallengeInRoundProgress && round != 5) StartNewRound();
}

void GameManage::ShowRound5PlayerPanel() {
    CloneCover(Round5PlayerPanelTemplate);
}

void GameManage::GameOver() {
    GameData::FinishedGame();
    if (auto loaded = GetEngine().GetScenes().Load("Gameover"); !loaded)
        GetEngine().GetLog().Write("GameManage: " + loaded.ErrorText());
}

void GameManage::ClosePanel5Round() {
    if (iChallengeInRoundMax < iChallengeInRoundProgress) GameOver();
}

void GameManage::ChangeScene(const std::string& scenename) {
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
    GetEngine().GetAlerts().Show(std::move(dialog));
}

void GameManage::NewRoundScreenClosed() {
    StartTask(_NewRoundScreenClosed());
}

Task GameManage::_NewRoundScreenClosed() {
    // The notice, once shown, is never hidden behind the overlay.
    if (!noContentShown) {
        Waiting::ShowWaiting([this](bool) { GoBackToMainMenu(); });
        waitingShownByUs = true;
    }
    while (ChallengeList.empty()) co_await NextFrame{};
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
    StartTask(ieLoadContent(round));
}

Object* GameManage::CloneCover(const TemplateRef& layout) {
    Object* cover = GetEngine().GetScenes().Clone(layout, &Owner());
    // The top bar (with the back button) stays over every covering screen.
    if (Object* bar = Owner().Find("safearea")) bar->SetSiblingIndex(Owner().ChildCount());
    return cover;
}

// ---- Card choice ----

bool GameManage::QuestionIsOk(const std::string& m) {
    if (GameData::Soft()) return true;
    const TamskChallenge& c = ChallengeList[static_cast<size_t>(iNextQuestion)];
    const std::string id = std::to_string(c.id);
    if (id == "-1") return true;
    auto& settings = GetEngine().GetSettings();
    const std::string key = CHALLENGEDONE_PPREF + m + std::to_string(round);
    if (!settings.HasKey(key)) {
        settings.SetString(key, id);
        return true;
    }
    const std::string played = settings.GetString(key);
    std::stringstream pieces(played);
    for (std::string piece; std::getline(pieces, piece, ',');) {
        if (piece == id) return false;
    }
    settings.SetString(key, played + "," + id);
    return true;
}

bool GameManage::Admit(size_t i, int mode) {
    if (ChallengeList[i].mode != mode) return false;
    iNextQuestion = static_cast<int>(i);
    if (!GameData::Soft() && shownThisGame.count(ChallengeList[i].id)) return false;
    return QuestionIsOk(std::to_string(mode));
}

TamskChallenge GameManage::GetCard(int mode) {
    assert(!ChallengeList.empty());
    const size_t count = ChallengeList.size();
    const auto chosen = [&](size_t i) {
        if (!GameData::Soft()) shownThisGame.insert(ChallengeList[i].id);
        return ChallengeList[i];
    };
    const size_t from = static_cast<size_t>(++iNextQuestion);
    for (size_t i = from; i < count; ++i) {
        if (Admit(i, mode)) return chosen(i);
    }
    // Cards of this pack behind the cursor that are still unplayed come
    // before forgetting the pack's memory.
    for (size_t i = 0; i < std::min(from, count); ++i) {
        if (Admit(i, mode)) return chosen(i);
    }
    ResetIdDone(mode);
    iNextQuestion = 0;
    // The pack is used up: the memory starts over, with a card not yet shown
    // in this game where there is one.
    std::optional<size_t> first, fresh;
    for (size_t i = 0; i < count; ++i) {
        if (ChallengeList[i].mode != mode) continue;
        if (!first) first = i;
        if (!fresh && !shownThisGame.count(ChallengeList[i].id)) fresh = i;
    }
    if (const auto pick = fresh ? fresh : first) {
        iNextQuestion = static_cast<int>(*pick);
        QuestionIsOk(std::to_string(mode));
        return chosen(*pick);
    }
    return ChallengeList[0];
}

void GameManage::ResetIdDone(int mode) {
    GetEngine().GetLog().Write("ALL DONE, RESET");
    GetEngine().GetSettings().DeleteKey(CHALLENGEDONE_PPREF + std::to_string(mode) + std::to_string(round));
}

TamskChallenge GameManage::GetRateUsCard() {
    TamskChallenge card;
    card.id = -1;
    card.mode = -1;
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
    card.mode = -2;
    const int k = GetEngine().GetRandom().Range(0, static_cast<int>(CustomList.size()));
    card.question = CustomList[static_cast<size_t>(k)].content;
    CustomList.erase(CustomList.begin() + k);
    return card;
}

// ---- Content loading ----

Task GameManage::ieLoadContent(int) {
    const auto outcome = co_await net::FetchContent(
        net::InitQueryString("Settings/query", GameData::PackSelected(), currentRoundList, round),
        ChallengeList);
    // An answer that cannot be read is a failed fetch too: the group must see
    // the notice rather than an overlay that never ends.
    if (outcome == net::FetchOutcome::Unparsable) ChallengeList.clear();
    if (outcome == net::FetchOutcome::Unparsable || net::NeedsNoContentNotice(outcome, ChallengeList.size()))
        ShowNoContent(session::NoContentCauseOf(outcome));
}

Task GameManage::LoadingCustomChallenge() {
    co_await net::FetchCustomCards(
        net::CustomFetchStatement(GameData::WriterId(), GetEngine().GetLocalization().LanguageName()),
        CustomList);
    // The editor's switch is there to keep a card out of the game: only cards
    // switched on (1) are played.
    std::erase_if(CustomList, [](const CustomChallengeClass::CustomChallenge& c) { return c.ison != 1; });
}
