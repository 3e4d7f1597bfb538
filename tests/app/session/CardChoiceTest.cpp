// Which card a tapped deck card turns into: the shared cursor, the played-card
// memory in the settings store, its reset, soft mode, and the cards the
// session makes itself.
#include <gtest/gtest.h>

#include <set>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace {

using ChallengeClass::TamskChallenge;

TamskChallenge Card(int mode, int id) {
    TamskChallenge c;
    c.mode = mode;
    c.id = id;
    c.question = "card " + std::to_string(id);
    return c;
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
        {"a pack with no card in the list gets the list's first card",
         {Card(1, 7), Card(1, 8)},
         "9",
         {{0, 7}},
         "",
         true},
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
            EXPECT_EQ(Game().GetCard(tap.pack).id, tap.id);
        }
        if (c.keyAfter.empty()) {
            EXPECT_FALSE(Store().HasKey(Key(0))) << Store().GetString(Key(0));
        } else {
            EXPECT_EQ(Store().GetString(Key(0)), c.keyAfter);
        }
        EXPECT_EQ(H().LogContains("ALL DONE, RESET"), c.reset);
    }
}

TEST_F(CardChoice, SoftModeRepeatsFreelyAndRemembersNothing) {
    GameData::SetSoft(true);
    Session().ChallengeList = {Card(0, 5), Card(0, 6)};
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(Game().GetCard(0).id);
    EXPECT_EQ(shown, (std::vector<int>{6, 5, 6}));
    EXPECT_FALSE(Store().HasKey(Key(0)));
}

// Game rounds 1 and 2 both ask for content round 2 on the day's first game.
TEST_F(CardChoice, RoundsOfTheSameContentRoundNeverRepeatACardOfThisGame) {
    std::vector<TamskChallenge> list;
    for (int id = 1; id <= 7; ++id) list.push_back(Card(0, id));
    Session().ChallengeList = list;
    std::set<int> seen;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(seen.insert(Game().GetCard(0).id).second);
    Session().round = 2;
    Session().iNextQuestion = 0;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen.insert(Game().GetCard(0).id).second);
    // Every card is used: the eighth has to repeat one, and round 2's memory starts over.
    EXPECT_EQ(seen.count(Game().GetCard(0).id), 1u);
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

}  // namespace
