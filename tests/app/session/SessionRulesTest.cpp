// The rules of a game around the cards: what a game start resets and counts,
// the tables dealt in each round, custom cards, the leave dialog and the
// covering screens over a table whose cards have not arrived.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/cards/SelectCard.h"
#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Image.h"

namespace {

using engine::HttpRequest;
using engine::HttpResult;

// Plays whole games through the fixture's driver against canned HTTP answers, then checks the
// rules around the cards in the session state, the stored settings and the requests posted. Each
// test calls Start and then LoadGame; what the game must find as it loads, such as a stored
// setting, soft mode or a replaced responder, is put in place before LoadGame. The helpers read
// the state at the moment of the call, so they are called again after each step that may change
// it. Tests that loop over several setups drop harness and driver at the end of each pass.
class SessionRules : public GameFixture {
protected:
    engine::Settings& Store() { return H().GetEngine().GetSettings(); }
    // Deck cards on the table by mode.
    std::map<int, int> Table() {
        std::map<int, int> modes;
        // Indexing starts a missing mode at zero, so the map holds only modes that lie on the
        // table. Tests use count() where a mode may be absent, because at() throws for one that
        // is.
        for (auto* card : driver->DeckCards()) ++modes[card->GetComponent<SelectCard>()->cardMode];
        return modes;
    }
    std::string Texts(const char* term) { return H().GetEngine().GetLocalization().Text(term); }
    // Keeps the content fetches among all requests posted so far, in posting order. Entry 0 is the
    // first fetch since the list was last cleared, and a later call can return more entries.
    std::vector<std::string> ContentStatements() {
        std::vector<std::string> out;
        for (const auto& r : http->posted)
            if (IsContentFetch(r)) out.push_back(StatementOf(r));
        return out;
    }
};

TEST_F(SessionRules, EveryGameStartCountsTheGameAndResetsThePoints) {
    Start();
    LoadGame();
    EXPECT_EQ(Store().GetInt("todaygamecount"), 1);
    for (const auto& player : GameData::PlayersList()) EXPECT_EQ(player->point, 0) << player->name;
    // Without points of their own the players would pass the second check with the zeros left from
    // the first start.
    for (const auto& player : GameData::PlayersList()) player->point = 4;
    // The first game is still running when LoadGame comes again, so the count of 2 shows that
    // starts are counted, not finished games.
    PlayUpToRound(2);
    LoadGame();
    EXPECT_EQ(Store().GetInt("todaygamecount"), 2);
    for (const auto& player : GameData::PlayersList()) EXPECT_EQ(player->point, 0) << player->name;
}

// One game at a time: a second controller that turns up in the game scene
// removes its own object, and the game on the table goes on as it was.
TEST_F(SessionRules, ASecondControllerRemovesItselfAndTheGameGoesOn) {
    Start();
    LoadGame();
    CloseNewRound();
    // Both numbers are taken before the second controller exists; an extra deal or an extra fetch
    // would show as a difference below.
    const size_t dealt = driver->DeckCards().size();
    const size_t fetches = ContentStatements().size();
    engine::Object& second = H().Find("Canvas")->AddChild(std::make_unique<engine::Object>("Second"));
    // The component joins a scene whose game is already running. The frames stepped next let it
    // start and let its object leave the scene before the lookup.
    second.AddComponent<GameManage>();
    H().Step(3);
    EXPECT_EQ(H().Find("Canvas/Second"), nullptr) << "the second controller stayed";
    EXPECT_EQ(Session().round, 1);
    EXPECT_EQ(driver->DeckCards().size(), dealt);
    EXPECT_EQ(ContentStatements().size(), fetches) << "the second controller loaded a round";
    // The picker ignores its argument and takes index 0. Opening a card proves that the first
    // controller still answers taps, which the unchanged counts alone would not.
    ASSERT_TRUE(driver->TapDeckCard([](size_t) { return size_t{0}; }));
    EXPECT_TRUE(driver->WaitCardOpen());
}

TEST_F(SessionRules, TheLeaveDialogAsksWithItsFourTermsAndNoOnlyCloses) {
    Start();
    LoadGame();
    ASSERT_TRUE(H().Tap("Canvas/safearea/back_btn"));
    EXPECT_EQ(TextAt("Persistent/Alert/Title"), Texts("quit"));
    EXPECT_EQ(TextAt("Persistent/Alert/Message"), Texts("back to main"));
    EXPECT_EQ(TextAt("Persistent/Alert/Positive/Label"), Texts("yes"));
    EXPECT_EQ(TextAt("Persistent/Alert/Negative/Label"), Texts("no"));
    // Leaving loses the game: the safe "no" wears the accent of the
    // screen's primary action (the new-round screen's below), "yes" does not.
    const auto colourOf = [&](const char* path) {
        return H().Find(path)->GetComponent<engine::Image>()->GetColor();
    };
    // The new-round screen has not been closed in this test, so its button can be looked up.
    // Taking the accent from the button keeps the check valid when the colour itself is changed.
    const engine::Color accent = colourOf("Canvas/NewRound/Panel/CloseButton");
    EXPECT_EQ(colourOf("Persistent/Alert/Negative"), accent);
    EXPECT_NE(colourOf("Persistent/Alert/Positive"), accent);
    ASSERT_TRUE(H().Tap("Persistent/Alert/Negative"));
    EXPECT_FALSE(H().IsActive("Persistent/Alert"));
    EXPECT_TRUE(driver->NewRoundShown());
    EXPECT_EQ(Session().round, 1);
    // "yes" leaves the game without marking the day as finished.
    ASSERT_TRUE(H().Tap("Canvas/safearea/back_btn"));
    ASSERT_TRUE(H().Tap("Persistent/Alert/Positive"));
    H().Step();
    EXPECT_FALSE(H().IsActive("Persistent/Alert"));
    // The two checks differ: the first asks how the day reads, the second that nothing at all was
    // stored under the day's key, not even a value that reads as unfinished.
    EXPECT_FALSE(GameData::PartyFinishedToday());
    EXPECT_FALSE(Store().HasKey(GameData::TodayKey()));
}

// The round in the statement is the content's round, not the game's. While no party has been
// finished today, game rounds 1 and 2 both fetch content round 2; after a finished one, the next
// game opens with content round 1.
TEST_F(SessionRules, TheDaysFirstGameOpensWithContentRoundTwoAndALaterOneWithRoundOne) {
    Start();
    LoadGame();
    ASSERT_EQ(ContentStatements().size(), 1u);
    EXPECT_NE(ContentStatements()[0].find(" AND round = 2"), std::string::npos) << ContentStatements()[0];
    PlayUpToRound(2);
    // The list still holds the opening fetch at index 0, so index 1 is the fetch made for game
    // round 2.
    EXPECT_NE(ContentStatements()[1].find(" AND round = 2"), std::string::npos) << ContentStatements()[1];
    // Ends the game directly instead of playing the remaining rounds; this is what marks the day's
    // party as finished for the next LoadGame.
    Game().GameOver();
    H().Step();
    EXPECT_TRUE(GameData::PartyFinishedToday());
    // Makes entry 0 the next game's first fetch and lets the size check below expect exactly one.
    http->posted.clear();
    LoadGame();
    ASSERT_EQ(ContentStatements().size(), 1u);
    EXPECT_NE(ContentStatements()[0].find(" AND round = 1"), std::string::npos) << ContentStatements()[0];
}

TEST_F(SessionRules, TablesCycleThePacksAndDealTheRateUsCardInRoundFourOnly) {
    for (bool rated : {false, true}) {
        SCOPED_TRACE(rated ? "after the store page was opened" : "never rated");
        GameSetup setup;
        setup.packs = {0, 2, 3, 4};
        Start(setup);
        // Written once Start has brought up the settings store and before LoadGame, so the value
        // is there for every table dealt in this pass.
        if (rated) Store().SetInt("showratedare", 1);
        LoadGame();
        for (int round = 1; round <= 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const auto table = Table();
            // The packs take turns: 18 cards over packs 0, 2, 3 and 4 make four full turns, 16
            // cards, and the two left over go to packs 0 and 2. That gives 5, 5, 4 and 4.
            EXPECT_EQ(table.at(0), 5);
            EXPECT_EQ(table.at(2), 5);
            EXPECT_EQ(table.at(3), 4);
            EXPECT_EQ(table.at(4), 4);
            // The count guards at(), which would throw on a table without the card. Unrated,
            // rounds 1 to 3 expect 0 and round 4 expects 1; once rated, round 4 expects 0 as well.
            EXPECT_EQ(table.count(-1) ? table.at(-1) : 0, round == 4 && !rated ? 1 : 0);
            if (round < 4) PlayUpToRound(round + 1);
        }
        harness.reset();
        driver.reset();
    }
}

TEST_F(SessionRules, CustomCardsSwitchedOnComeOncePerGameAtMostOneATableNeverInRoundOne) {
    GameData::SetWriterId("123");
    // The switch comes as the number 1, the number 0 and the string "1". Cards 1 and 3 are the
    // ones expected on the tables, so both spellings of one must count as on.
    const std::string customs = R"([{"id":1,"content":"our first card","language":"English","ison":1},)"
                                R"({"id":2,"content":"a card switched off","language":"English","ison":0},)"
                                R"({"id":3,"content":"our second card","language":"English","ison":"1"}])";
    Start();
    // The fixture's own responder is copied into the new one and answers whatever is not a custom
    // fetch; without it the rounds would get no content cards.
    const auto cards = http->responder;
    http->responder = [cards, customs](const HttpRequest& request) -> std::optional<HttpResult> {
        if (IsCustomFetch(request)) return Ok(customs);
        return cards(request);
    };
    LoadGame();
    bool asked = false;
    for (const auto& r : http->posted) {
        if (IsCustomFetch(r)) {
            asked = true;
            EXPECT_EQ(StatementOf(r),
                      "SELECT id,content,ison FROM QuorbelFromUser WHERE user='123'AND language = 'English'");
        }
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(Table().count(-2), 0u) << "round 1 is dealt before the custom cards arrive";
    // A card dealt twice would fall together in the set, leaving one text where the last check
    // expects two.
    std::set<std::string> shown;
    PlayUpToRound(2);
    for (int round = 2; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CloseNewRound();
        EXPECT_EQ(Table().at(-2), 1);
        TapDeckCard(-2);
        WaitOpen();
        shown.insert(Statement());
        CloseCard();
        // The closed custom card has left the table and no other takes its place in the same
        // round, though in round 2 one is still unseen.
        EXPECT_EQ(Table().count(-2), 0u);
        // The custom card counted as one of the round's cards, so one fewer than the maximum ends
        // the round and brings up the next.
        PlayCards(Session().iChallengeInRoundMax - 1);
    }
    ASSERT_EQ(Session().round, 4);
    EXPECT_EQ(Table().count(-2), 0u) << "both cards switched on have been shown";
    EXPECT_EQ(shown, (std::set<std::string>{"our first card", "our second card"}));
}

TEST_F(SessionRules, SoftModeShowsSoftBacksAndRemembersNoPlayedCards) {
    Start();
    GameData::SetSoft(true);
    LoadGame();
    for (auto* card : driver->DeckCards())
        EXPECT_EQ(card->GetComponent<engine::Image>()->GetSprite(), "AppElements/Cards/Pack0Soft");
    // Finishing round 1 would normally fill the played lists. For pack 0 the key checked below is
    // "listchallengedone01"; soft mode must leave it and those of packs 1 to 4 unwritten.
    PlayUpToRound(2);
    for (int pack = 0; pack < 5; ++pack)
        EXPECT_FALSE(Store().HasKey("listchallengedone" + std::to_string(pack) + "1"));
}

TEST_F(SessionRules, TheOverlaysCancelOpensTheLeaveDialogAndTheTableWaitsDimmedForItsCards) {
    Start();
    const auto cards = http->responder;
    http->responder = [cards](const HttpRequest& request) -> std::optional<HttpResult> {
        // An empty optional leaves the request pending until Release answers it; the other
        // requests are answered as usual, so only the cards are late.
        if (IsContentFetch(request)) return std::nullopt;  // held
        return cards(request);
    };
    LoadGame();
    ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
    H().Step(3);
    ASSERT_TRUE(driver->WaitingShown());
    ASSERT_TRUE(H().Tap("Persistent/Waiting/Background/CancelButton"));
    EXPECT_FALSE(driver->WaitingShown());
    ASSERT_TRUE(H().IsActive("Persistent/Alert"));
    ASSERT_TRUE(H().Tap("Persistent/Alert/Negative"));
    EXPECT_FALSE(driver->WaitingShown());
    // The table is uncovered but its cards have not arrived: the deck lies
    // dimmed under a turning busy mark, and a tap on a card does nothing.
    ASSERT_TRUE(H().IsActive("Canvas/Table/Busy"));
    const auto angle = [&] { return H().Find("Canvas/Table/Busy/Spinner")->GetTransform().localEuler.z; };
    const float was = angle();
    H().Step();
    EXPECT_NE(angle(), was);
    EXPECT_TRUE(driver->TappableDeckCards().empty());
    const size_t before = driver->DeckCards().size();
    // Taps are ignored for a short while after a screen closes. Waiting that out makes sure the
    // tap below is refused because the cards are missing, not because of the guard.
    H().AwaitCloseGuard();
    // Taps the object straight through the input, since the driver has just reported no card as
    // tappable.
    H().GetEngine().GetInput().TapObject(*driver->DeckCards().back());
    H().Step();
    EXPECT_EQ(driver->DeckCards().size(), before);
    EXPECT_FALSE(driver->CardViewShown());
    // The cards arrive: the table is in play.
    http->Release(IsContentFetch, Ok(CardsJson(MakeCards(0, 1, 8))));
    ASSERT_TRUE(H().WaitUntil([&] { return !Session().ChallengeList.empty(); }, 10));
    EXPECT_FALSE(H().IsActive("Canvas/Table/Busy"));
    TapDeckCard();
    WaitOpen();
    // The wait and the refused tap have used up none of the round: the card opened now is still
    // its first.
    EXPECT_EQ(Progress(), "1/3");
}

TEST_F(SessionRules, EscapeActsAsTheBackControlOfWhatCoversTheTable) {
    Start();
    http->responder = [](const HttpRequest&) -> std::optional<HttpResult> { return std::nullopt; };
    LoadGame();
    auto& input = H().GetEngine().GetInput();
    const auto escape = [&] {
        input.KeyDown("escape");
        H().Step();
    };
    ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
    H().Step();
    ASSERT_TRUE(driver->WaitingShown());
    escape();
    EXPECT_FALSE(driver->WaitingShown());
    EXPECT_TRUE(H().IsActive("Persistent/Alert"));
    escape();
    EXPECT_FALSE(H().IsActive("Persistent/Alert"));
    // With overlay and dialog gone, Escape meets the bare table and asks again. The overlay must
    // not return, although the cards are still held.
    escape();
    EXPECT_TRUE(H().IsActive("Persistent/Alert"));
    EXPECT_FALSE(driver->WaitingShown());
}

TEST_F(SessionRules, TheNoticesButtonsLeadToThePackScreenAndTheMainMenu) {
    for (const auto& [button, scene] : {std::pair{"ToLevel", "Level"}, std::pair{"ToMainMenu", "MainMenu"}}) {
        SCOPED_TRACE(button);
        AnswerContentWith([](const HttpRequest&) { return Ok("[]"); });
        Start();
        LoadGame();
        H().Step(2);
        ASSERT_TRUE(driver->NoticeShown());
        EXPECT_EQ(TextAt("Canvas/NoContent/Panel/Message"), Texts("Gameplay/NoContentTooFew"));
        // The round's opening lies over it until the group closes it.
        ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
        EXPECT_FALSE(driver->WaitingShown());
        ASSERT_TRUE(H().Tap(std::string("Canvas/NoContent/Panel/") + button));
        H().Step();
        auto& scenes = H().GetEngine().GetScenes();
        // Where that screen is not built yet, a new game starts instead.
        EXPECT_EQ(scenes.CurrentName(), scenes.LayoutExists(scene) ? scene : "Gameplay");
        // The scene name "Gameplay" would also match if the button had done nothing. The new-round
        // screen was closed above, so seeing it again proves that a new game started.
        if (!scenes.LayoutExists(scene)) {
            EXPECT_TRUE(driver->NewRoundShown());
        }
        harness.reset();
        driver.reset();
    }
}

}  // namespace
