// The card view's skip button and the table's offer of the card closed last:
// what a skip sends, counts and scores, and what the card shown again lets
// the group do.
#include <gtest/gtest.h>

#include <string>

#include "app/cards/SelectCard.h"
#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"

namespace {

// Opens cards on the table and checks what skipping them or showing the last one again leaves
// behind: posted statements, the round's progress, stored lists and points. SetUp brings each test
// to the uncovered table of round 1 with no card opened yet. From there a card is tapped, awaited
// and then left by Skip or CloseCard, and either way it uses up one place in the round.
constexpr const char* kView = "Canvas/CardView";
constexpr const char* kSkip = "Canvas/CardView/Aside/SkipButton";
constexpr const char* kLastCard = "Canvas/LastCard";

class SkipAndLastCard : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        LoadGame();
        CloseNewRound();
    }
    std::vector<std::string> PostedStatements() {
        std::vector<std::string> out;
        for (const auto& r : http->posted) {
            // Content fetches made while the game loads do not go to this address, so a single
            // skip gives a list of exactly one statement.
            if (r.url.find("/Haldo/querypost.php") != std::string::npos) out.push_back(StatementOf(r));
        }
        return out;
    }
    void Skip() {
        ASSERT_TRUE(H().Tap(kSkip));
        // The view may take some frames to close, so the helper returns only once it is inactive.
        // A failed assertion here leaves the helper, not the test that called it.
        ASSERT_TRUE(H().WaitUntil([&] { return !H().IsActive(kView); }, 2));
    }
};

TEST_F(SkipAndLastCard, SkipClosesThePackCardUnratedCountsItAndRemembersItAsPlayed) {
    TapDeckCard(0);
    WaitOpen();
    // Read while the card is open, because both the posted statement and the stored list are
    // compared with it after the view has closed.
    const int id = Session().currentChallenge.id;
    EXPECT_TRUE(H().IsActive(kSkip));
    Skip();
    EXPECT_EQ(
        PostedStatements(),
        std::vector<std::string>{"UPDATE Quorbel SET skipped = skipped+1 WHERE id=" + std::to_string(id)});
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
    EXPECT_EQ(H().GetEngine().GetSettings().GetString("listchallengedone01"), std::to_string(id));
    // The round goes on as if the card had been closed: two more end it.
    PlayCards(2);
    ASSERT_TRUE(H().WaitUntil([&] { return driver->NewRoundShown(); }, 5));
    EXPECT_EQ(Session().round, 2);
}

TEST_F(SkipAndLastCard, OnlyCatalogueCardsOfferSkip) {
    struct Case {
        const char* name;
        int mode;
    };
    const Case cases[] = {{"custom card", -2}, {"rate-us card", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is filled before InitCard turns a dealt card into a custom one, so that there
        // is a text for it to show.
        if (c.mode == -2) Session().CustomList = {{4, "a card we wrote", "English", 1}};
        auto cards = driver->TappableDeckCards();
        ASSERT_FALSE(cards.empty());
        // Round 1 deals neither kind, so a card already on the table is turned into it. The name
        // given next makes it reachable by path.
        cards.back()->GetComponent<SelectCard>()->InitCard(c.mode);
        cards.back()->SetName("Chosen");
        ASSERT_TRUE(H().Tap("Canvas/Table/Deck/Chosen"));
        WaitOpen();
        EXPECT_FALSE(H().IsActive(kSkip));
        EXPECT_FALSE(H().Tap(kSkip));
        CloseCard();
    }
    EXPECT_TRUE(PostedStatements().empty());
}

TEST_F(SkipAndLastCard, InRoundFiveASkippedCardHasNoDashboardAndTheLastOneEndsTheGame) {
    // Three cards finish round 1; the next call then plays on to the start of round 5.
    PlayCards(3);
    PlayUpToRound(5);
    CloseNewRound();
    for (int card = 1; card <= 8; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        TapDeckCard();
        WaitOpen();
        // Cards 1, 3, 5, 7 and 8 are skipped and 2, 4 and 6 are answered. With every player marked
        // on those three, each ends at 3 points; a skip that scored would push the total higher.
        if (card % 2 == 1 || card == 8) {
            Skip();
            if (card == 8) break;
            EXPECT_FALSE(driver->DashboardShown());
        } else {
            // Everybody did it: the cards answered score, the skipped never.
            CloseCard();
            ASSERT_TRUE(driver->DashboardShown());
            (void)driver->TapTipsAway();
            for (int row = 1; row <= 3; ++row) ASSERT_TRUE(driver->TapRow(row));
            ASSERT_TRUE(driver->Submit());
            H().Step();
        }
    }
    ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    // Casting to a reference throws if the engine runs with other system services, so the check
    // cannot pass by accident.
    EXPECT_FALSE(
        dynamic_cast<engine::RecordingSystemServices&>(H().GetEngine().GetSystem()).ScreenKeptAwake())
        << "the ranking lets the screen sleep";
    for (const auto& player : GameData::PlayersList()) EXPECT_EQ(player->point, 3) << player->name;
}

TEST_F(SkipAndLastCard, TheLastCardShowsAgainReadOnlyUntilTheNextCardIsTapped) {
    EXPECT_FALSE(H().IsActive(kLastCard)) << "no card closed yet";
    TapDeckCard(0);
    WaitOpen();
    const std::string statement = Statement();
    CloseCard();
    ASSERT_TRUE(H().IsActive(kLastCard));
    // Taken after the card was closed, so whatever that close posted is already included and the
    // repeats below must add nothing.
    const auto posts = http->posted.size();

    // Shown again as often as the group asks: the same face, nothing to rate
    // or skip, and closing it counts nothing.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(H().Tap(kLastCard));
        H().Step();
        ASSERT_TRUE(H().IsActive(kView));
        EXPECT_EQ(Statement(), statement);
        EXPECT_EQ(Progress(), "1/3");
        EXPECT_FALSE(H().IsActive(std::string(kView) + "/CardChallenge/CardUp/Likes"));
        EXPECT_FALSE(H().IsActive(kSkip));
        EXPECT_FALSE(H().IsActive(kLastCard)) << "no offer under the card it shows";
        CloseCard();
        // The first close moved the progress from 1 to 2, and closing the repeat leaves it there.
        EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
        EXPECT_TRUE(H().IsActive(kLastCard));
    }
    EXPECT_EQ(http->posted.size(), posts);

    // The next card takes the offer away; once closed, it is the one offered.
    TapDeckCard(0);
    WaitOpen();
    const std::string second = Statement();
    // Asked while the second card is still open: the offer goes when a card is tapped, not when it
    // is closed.
    EXPECT_FALSE(Game().LastCardOffered());
    CloseCard();
    ASSERT_TRUE(H().Tap(kLastCard));
    H().Step();
    EXPECT_EQ(Statement(), second);
    EXPECT_EQ(Progress(), "2/3");
}

}  // namespace
