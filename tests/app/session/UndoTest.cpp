// Taking back round 5's last confirmation: on the table until the next deck
// card is tapped, and on the ranking's first page after the game's last card.
// What comes back (points, the dashboard and its marks) and the kept game,
// which must agree with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScreenShapes.h"
#include "app/data/GameData.h"
#include "app/data/SavedGame.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "common/Screenshots.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Image.h"

namespace {

constexpr const char* kTableUndo = "Canvas/UndoAnswer";
constexpr const char* kRankingUndo = "Canvas/safearea/UndoAnswer";
constexpr const char* kHeading = "Canvas/Round5PlayerPanel/Card/Statement";
constexpr const char* kRows = "Canvas/Round5PlayerPanel/Card/Scroll View_player/Viewport/Content";

class Undo : public GameFixture {
protected:
    void PlayIntoRound5(const GameSetup& setup = {}) {
        Start(setup);
        LoadGame();
        // Straight to round 4's last card, whose close opens round 5.
        Session().round = 4;
        Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
        CloseNewRound();
        PlayCards(1);
        ASSERT_EQ(Session().round, 5);
        CloseNewRound();
    }
    // Opens the dashboard of the next card (the tips tapped away).
    void AnswerNextCard() {
        TapDeckCard();
        WaitOpen();
        CloseCard();
        ASSERT_TRUE(driver->DashboardShown());
        ASSERT_TRUE(driver->TapTipsAway());
    }
    void Confirm() {
        ASSERT_TRUE(driver->Submit());
        H().Step();
    }
    void TapRows(const std::vector<int>& rows) {
        for (int row : rows) ASSERT_TRUE(driver->TapRow(row));
    }
    std::vector<int> Points() const {
        std::vector<int> points;
        for (const auto& p : GameData::PlayersList()) points.push_back(p->point);
        return points;
    }
    // The rows showing the marked look, in roster order.
    std::vector<bool> Marks() {
        std::vector<bool> marks;
        for (int n = 1; n <= driver->DashboardRows(); ++n) {
            const engine::Object* row = H().Find(std::string(kRows) + "/Player" + std::to_string(n));
            marks.push_back(row && row->GetComponent<engine::Image>()->GetSprite() == "UI/RowOn");
        }
        return marks;
    }
    // What the rows' points labels read.
    std::vector<std::string> PointLabels() {
        std::vector<std::string> labels;
        for (int n = 1; n <= driver->DashboardRows(); ++n)
            labels.push_back(TextAt(std::string(kRows) + "/Player" + std::to_string(n) + "/Points"));
        return labels;
    }
    // What an English-speaking group reads: "1 pt", "3 pts".
    static std::vector<std::string> Worded(const std::vector<int>& points) {
        std::vector<std::string> labels;
        for (int p : points) labels.push_back(std::to_string(p) + (p == 1 ? " pt" : " pts"));
        return labels;
    }
    std::optional<SavedGame> Kept() {
        return saved_game::Load(H().GetEngine().GetFiles(), H().GetEngine().GetLog());
    }
};

TEST_F(Undo, OnTheTableTheLastConfirmationGoesBackWithItsMarksUntilTheNextCardIsTapped) {
    PlayIntoRound5();
    struct Step {
        const char* what;
        std::vector<int> tap;  // rows tapped on the dashboard before confirming
        bool undo;             // then the undo is tapped
        std::vector<int> points;
        std::vector<bool> marks;  // the dashboard's marks after the undo
    };
    // One card answered, taken back and answered again, on the same dashboard.
    const std::vector<Step> steps = {
        {"Ann and Bob did it, taken back", {1, 2}, true, {0, 0, 0}, {true, true, false}},
        {"Bob unmarked, Cleo marked, taken back", {2, 3}, true, {0, 0, 0}, {true, false, true}},
        {"nobody did it after all, taken back", {1, 3}, true, {0, 0, 0}, {false, false, false}},
        {"everybody did it, kept", {1, 2, 3}, false, {1, 1, 1}, {}},
    };
    AnswerNextCard();
    const std::string first = Session().currentChallenge.question;
    ASSERT_FALSE(first.empty());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(driver->DashboardShown());
        TapRows(step.tap);
        Confirm();
        EXPECT_FALSE(driver->DashboardShown());
        ASSERT_TRUE(H().IsActive(kTableUndo)) << "offered after the confirmation";
        if (!step.undo) {
            EXPECT_EQ(Points(), step.points);
            continue;
        }
        ASSERT_TRUE(H().Tap(kTableUndo));
        H().Step();
        ASSERT_TRUE(driver->DashboardShown()) << "the same card's dashboard again";
        EXPECT_FALSE(H().IsActive(kTableUndo));
        EXPECT_EQ(Points(), step.points);
        EXPECT_EQ(Marks(), step.marks);
        EXPECT_EQ(PointLabels(), Worded(step.points)) << "the labels show the points taken back";
        EXPECT_EQ(TextAt(kHeading), first);
        // The kept game is that dashboard: a restart now comes back to it.
        const auto kept = Kept();
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->dashboardOpen);
        EXPECT_EQ(kept->marks, step.marks);
        EXPECT_EQ(kept->points, step.points);
        EXPECT_EQ(kept->progress, 2) << "the card stays counted once";
    }

    // The next card taken: the undo is gone, and this card's own comes with
    // its confirmation.
    TapDeckCard();
    EXPECT_FALSE(H().IsActive(kTableUndo));
    WaitOpen();
    EXPECT_EQ(Progress(), "2/8");
    CloseCard();
    EXPECT_EQ(PointLabels(), Worded({1, 1, 1}));
    TapRows({2});
    EXPECT_EQ(PointLabels(), Worded({1, 1, 1})) << "a mark scores only when confirmed";
    Confirm();
    EXPECT_EQ(Points(), (std::vector<int>{1, 2, 1}));
    ASSERT_TRUE(H().Tap(kTableUndo));
    H().Step();
    EXPECT_EQ(Points(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    Confirm();
    EXPECT_EQ(Points(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(Kept()->points, Points());
    EXPECT_FALSE(Kept()->dashboardOpen);
}

TEST_F(Undo, TheRankingOffersOnceOnItsFirstPageToGoBackToTheLastDashboard) {
    PlayIntoRound5();
    AnswerNextCard();
    TapRows({1});
    Confirm();
    std::string eighth;
    for (int card = 2; card <= 8; ++card) {
        TapDeckCard();
        WaitOpen();
        eighth = Statement();
        CloseCard();
        if (card == 8) TapRows({1, 3});
        Confirm();
    }
    ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    EXPECT_EQ(Points(), (std::vector<int>{2, 0, 1}));
    ASSERT_TRUE(Kept()) << "kept for the ranking's undo";
    EXPECT_TRUE(Kept()->ended);
    ASSERT_TRUE(H().IsActive(kRankingUndo));

    ASSERT_TRUE(H().Tap(kRankingUndo));
    ASSERT_TRUE(H().WaitUntil([&] { return driver->DashboardShown(); }, 2));
    EXPECT_EQ(H().GetEngine().GetScenes().CurrentName(), "Gameplay");
    EXPECT_FALSE(driver->NewRoundShown());
    EXPECT_EQ(Points(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(PointLabels(), Worded({1, 0, 0}));
    EXPECT_EQ(TextAt(kHeading), eighth) << "headed by the card it answers";
    const auto kept = Kept();
    ASSERT_TRUE(kept) << "the game is kept again";
    EXPECT_TRUE(kept->dashboardOpen);
    EXPECT_EQ(kept->points, Points());
    EXPECT_EQ(kept->marks, Marks());

    // Answered anew: Cleo unmarked, Bob marked; the ranking follows.
    TapRows({3, 2});
    Confirm();
    ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    EXPECT_EQ(Points(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(driver->RankingAmount(), "1 sip");
    EXPECT_EQ(driver->RankingRows(), (std::vector<std::string>{"Ann", "Bob"}));

    // Paging on withdraws it, also when the ring comes back to the first page.
    ASSERT_TRUE(H().IsActive(kRankingUndo));
    ASSERT_TRUE(H().Tap("Canvas/safearea/Result/NextButton"));
    EXPECT_FALSE(H().IsActive(kRankingUndo));
    EXPECT_FALSE(Kept()) << "past the first page the game is over for good";
    ASSERT_TRUE(H().Tap("Canvas/safearea/Result/PreviousButton"));
    EXPECT_EQ(driver->RankingAmount(), "1 sip");
    EXPECT_FALSE(H().IsActive(kRankingUndo));
}

// The offers as a group sees them, in both languages: the table with the
// undo over the last card's offer, and the ranking's first page with its own.
TEST_F(Undo, Screenshots) {
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1280, 720}}) {
            const std::string tag = std::string(language == std::string("English") ? "en" : "fr") + "-" +
                                    std::to_string(static_cast<int>(size.x)) + "x" +
                                    std::to_string(static_cast<int>(size.y));
            SCOPED_TRACE(tag);
            driver.reset();
            harness.reset();
            GameSetup setup;
            setup.language = language;
            setup.screen = size;
            PlayIntoRound5(setup);
            Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax - 1;
            AnswerNextCard();
            TapRows({1, 2});
            Confirm();
            H().Step(20);
            ASSERT_TRUE(H().IsActive(kTableUndo) && H().IsActive("Canvas/LastCard"));
            EXPECT_FALSE(screenshapes::Overlap(*H().Find(kTableUndo), *H().Find("Canvas/LastCard")))
                << "the undo lies over the last card's offer";
            const auto check = testshots::ShotCheck::Colours(40, 3).Sized(size);
            EXPECT_TRUE(
                testshots::SaveAndCheck(H(), testshots::Folder() / ("undo-table-" + tag + ".png"), check));
            TapDeckCard();
            WaitOpen();
            CloseCard();
            TapRows({1});
            Confirm();
            ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
            H().Step(20);
            EXPECT_TRUE(
                testshots::SaveAndCheck(H(), testshots::Folder() / ("undo-ranking-" + tag + ".png"), check));
        }
    }
}

}  // namespace
