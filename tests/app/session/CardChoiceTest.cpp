// Which card a tapped deck card turns into: the shared cursor, the played-card
// memory in the settings store, its reset, soft mode, and the cards the
// session makes itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/cards/CardArt.h"
#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/render/Resources.h"
#include "engine/ui/Image.h"

namespace {

using ChallengeClass::TamskChallenge;

// The question is derived from the id, so a card can be told apart by either; fields not set here
// keep their defaults.
TamskChallenge Card(int mode, int id) {
    TamskChallenge c;
    c.mode = mode;
    c.id = id;
    c.question = "card " + std::to_string(id);
    return c;
}

// The id of the card chosen; -100 when there was none.
int IdOf(const std::optional<TamskChallenge>& card) {
    return card ? card->id : -100;
}

class CardChoice : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        LoadGame();
        ASSERT_EQ(Session().round, 1);
    }
    engine::Settings& Store() { return H().GetEngine().GetSettings(); }
    // Pack and round are joined with no separator, so pack 0 in round 1 gives
    // "listchallengedone01". The round is read at each call: a test that changes Session().round
    // gets another key from then on.
    std::string Key(int pack) {
        return "listchallengedone" + std::to_string(pack) + std::to_string(Session().round);
    }
};

TEST_F(CardChoice, TheCursorAndThePlayedCardMemoryDecideTheCard) {
    struct Tap {
        int pack;
        int id;  // expected
    };
    struct Case {
        const char* name;
        std::vector<TamskChallenge> list;
        std::string storedForPack0;  // "" none
        std::vector<Tap> taps;
        std::string keyAfter;  // of pack 0; "" absent
        bool reset;
    };
    const Case cases[] = {
        {"the first search of a round starts at the second card",
         {Card(0, 5), Card(0, 6)},
         "",
         {{0, 6}},
         "6",
         false},
        {"a played card is passed over for an unplayed one behind the cursor",
         {Card(0, 5), Card(0, 6)},
         "6",
         {{0, 5}},
         "6,5",
         false},
        {"a pack used up starts its memory over", {Card(0, 5), Card(0, 6)}, "6,5", {{0, 5}}, "5", true},
        {"one cursor for all packs",
         {Card(1, 1), Card(0, 2), Card(1, 3), Card(0, 4)},
         "",
         {{0, 2}, {1, 3}},
         "2",
         false},
        {"unplayed cards behind the cursor keep the memory of earlier games",
         {Card(0, 1), Card(1, 2), Card(0, 3), Card(1, 4)},
         "3",
         {{1, 2}, {1, 4}, {0, 1}},
         "3,1",
         false},
        {"a card the session made itself is never recorded",
         {Card(0, 5), Card(0, -1)},
         "",
         {{0, -1}},
         "",
         false},
        {"pieces of a stored value that match no card do no harm",
         {Card(0, 5), Card(0, 6)},
         "x,,12",
         {{0, 6}},
         "x,,12,6",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for each case: cards shown earlier in a game are passed over.
        LoadGame();
        Store().DeleteAll();
        if (!c.storedForPack0.empty()) Store().SetString(Key(0), c.storedForPack0);
        H().GetEngine().GetLog().Clear();
        Session().ChallengeList = c.list;
        Session().iNextQuestion = 0;
        for (const auto& tap : c.taps) {
            EXPECT_EQ(IdOf(Game().GetCard(tap.pack)), tap.id);
        }
        if (c.keyAfter.empty()) {
            EXPECT_FALSE(Store().HasKey(Key(0))) << Store().GetString(Key(0));
        } else {
            EXPECT_EQ(Store().GetString(Key(0)), c.keyAfter);
        }
        EXPECT_EQ(H().LogContains("ALL DONE, RESET"), c.reset);
    }
}

// Game rounds 3 and 4 ask for content round 3; rounds 1 and 2 for content
// round 2 in the day's first game, while a later game's round 1 asks for
// content round 1. A card in the memory of any game round of the same
// content round is played; a used-up pack forgets, in all of them, the cards
// this round could deal, and only those.
TEST_F(CardChoice, GameRoundsOfOneContentRoundShareTheirMemory) {
    struct Case {
        const char* name;
        bool dayFinished;  // a later game of the day
        int round;
        std::map<int, std::string> stored;  // pack 0's memory by game round
        std::vector<int> taps;              // ids expected, pack 0
        std::map<int, std::string> after;   // "" absent
    };
    const std::vector<TamskChallenge> list{Card(0, 5), Card(0, 6), Card(0, 7)};
    const Case cases[] = {
        {"round 3 passes over a card played in round 4", false, 3, {{4, "6"}}, {7}, {{3, "7"}, {4, "6"}}},
        {"round 4 passes over a card played in round 3", false, 4, {{3, "6,7"}}, {5}, {{3, "6,7"}, {4, "5"}}},
        {"the day's first round passes over a card of round 2",
         false,
         1,
         {{2, "6"}},
         {7, 5},
         {{1, "7,5"}, {2, "6"}}},
        {"round 5 has a content round of its own", false, 5, {{4, "6"}}, {6}, {{4, "6"}, {5, "6"}}},
        {"a later game's round 1 asks for another content round than round 2",
         true,
         1,
         {{2, "6"}},
         {6},
         {{1, "6"}, {2, "6"}}},
        {"used up across rounds 3 and 4, both forget it",
         false,
         4,
         {{3, "5,6"}, {4, "7"}},
         {5},
         {{3, ""}, {4, "5"}}},
        {"a key shared with another content round keeps that round's cards",
         true,
         1,
         {{1, "201,5,6,7"}},
         {5},
         {{1, "201,5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadGame();
        Store().DeleteAll();
        Session().currentRoundList =
            c.dayFinished ? GameSession::kRoundsAfterAGameToday : GameSession::kRoundsFirstGameToday;
        Session().round = c.round;
        Session().iNextQuestion = 0;
        Session().ChallengeList = list;
        for (const auto& [round, value] : c.stored)
            Store().SetString("listchallengedone0" + std::to_string(round), value);
        for (int id : c.taps) EXPECT_EQ(IdOf(Game().GetCard(0)), id);
        for (const auto& [round, value] : c.after) {
            const std::string key = "listchallengedone0" + std::to_string(round);
            if (value.empty()) {
                EXPECT_FALSE(Store().HasKey(key)) << key << " = " << Store().GetString(key);
            } else {
                EXPECT_EQ(Store().GetString(key), value) << key;
            }
        }
    }
}

TEST_F(CardChoice, SoftModeRepeatsFreelyAndRemembersNothing) {
    GameData::SetSoft(true);
    Session().ChallengeList = {Card(0, 5), Card(0, 6)};
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(IdOf(Game().GetCard(0)));
    EXPECT_EQ(shown, (std::vector<int>{6, 5, 6}));
    EXPECT_FALSE(Store().HasKey(Key(0)));
}

// Game rounds 1 and 2 both ask for content round 2 on the day's first game.
TEST_F(CardChoice, RoundsOfTheSameContentRoundNeverRepeatACardOfThisGame) {
    std::vector<TamskChallenge> list;
    for (int id = 1; id <= 7; ++id) list.push_back(Card(0, id));
    Session().ChallengeList = list;
    std::set<int> seen;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(seen.insert(IdOf(Game().GetCard(0))).second);
    Session().round = 2;
    Session().iNextQuestion = 0;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen.insert(IdOf(Game().GetCard(0))).second);
    // Every card is used: the eighth has to repeat one, and round 2's memory starts over.
    EXPECT_EQ(seen.count(IdOf(Game().GetCard(0))), 1u);
    EXPECT_TRUE(H().LogContains("ALL DONE, RESET"));
}

TEST_F(CardChoice, RateUsCardsComeFromTheirTermsOnly) {
    auto& texts = H().GetEngine().GetLocalization();
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "soft" : "ordinary");
        GameData::SetSoft(soft);
        std::set<std::string> terms, seen;
        for (int n = 0; n < (soft ? 5 : 6); ++n)
            terms.insert(texts.Text("Gameplay/ratedare" + std::to_string(n) + (soft ? "soft" : "")));
        for (int i = 0; i < 80; ++i) {
            const auto card = Game().GetRateUsCard();
            EXPECT_EQ(card.id, -1);
            EXPECT_EQ(card.mode, -1);
            EXPECT_TRUE(terms.count(card.question)) << card.question;
            seen.insert(card.question);
        }
        EXPECT_EQ(seen, terms);
    }
}

TEST_F(CardChoice, EachCustomCardIsTakenOnce) {
    Session().CustomList = {{1, "one", "English", 1}, {2, "two", "English", 1}, {3, "three", "English", 1}};
    std::set<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        const auto card = Game().GetCustomCard();
        EXPECT_EQ(card.id, -1);
        EXPECT_EQ(card.mode, -2);
        texts.insert(card.question);
    }
    EXPECT_EQ(texts, (std::set<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(Session().CustomList.empty());
}

// A deck card of a pack the round has no card of (soft mode leaves packs
// empty) turns into the next chosen pack's card, shown as that pack's card and
// remembered under that pack; with nothing of any chosen pack, the group gets
// the no-content notice instead of a card.
class PackWithoutCards : public GameFixture {
protected:
    void StartWith(std::vector<TamskChallenge> cards) {
        harness.reset();
        driver.reset();
        AnswerContentWith([cards](const engine::HttpRequest&) -> std::optional<engine::HttpResult> {
            return Ok(CardsJson(cards));
        });
        GameSetup setup;
        setup.packs = {0, 1};
        Start(setup);
        LoadGame();
        CloseNewRound();
    }
};

TEST_F(PackWithoutCards, DealsTheNextChosenPacksCardUnderItsOwnBack) {
    StartWith(MakeCards(1, 100, 8));
    std::set<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(TapDeckCard(0), 0);
        WaitOpen();
        EXPECT_EQ(
            H().Find("Canvas/CardView/CardChallenge/CardDown")->GetComponent<engine::Image>()->GetSprite(),
            cards::CardBackPath(1));
        EXPECT_EQ(H().Find("Canvas/CardView/TitleCard/Icon")->GetComponent<engine::Image>()->GetSprite(),
                  cards::PackIconPath(1, H().GetEngine().GetResources()));
        EXPECT_TRUE(Statement().ends_with("of pack 1")) << Statement();
        shown.insert(Statement());
        CloseCard();
    }
    EXPECT_EQ(shown.size(), 3u) << "the same card came again";
    auto& settings = H().GetEngine().GetSettings();
    EXPECT_FALSE(settings.HasKey("listchallengedone01"));
    const std::string remembered = settings.GetString("listchallengedone11");
    EXPECT_EQ(std::count(remembered.begin(), remembered.end(), ','), 2) << remembered;
}

TEST_F(PackWithoutCards, NoCardOfAnyChosenPackShowsTheNotice) {
    StartWith(MakeCards(3, 200, 8));
    ASSERT_EQ(TapDeckCard(0), 0);
    H().Step(3);
    EXPECT_FALSE(driver->CardViewShown());
    ASSERT_TRUE(driver->NoticeShown());
    EXPECT_EQ(TextAt("Canvas/NoContent/Panel/Message"),
              H().GetEngine().GetLocalization().Text("Gameplay/NoContentTooFew"));
}

}  // namespace
