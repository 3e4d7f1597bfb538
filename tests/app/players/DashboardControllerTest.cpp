// The round-5 dashboard as the group uses it: laid over the game table with
// the roster of GameData, rows tapped, the confirmation pressed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DashboardHost.h"
#include "app/data/GameData.h"
#include "app/players/DashboardController.h"
#include "app/session/GameManage.h"
#include "common/Screenshots.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace {

using scoringtest::Ok;
using scoringtest::ShownRows;

// The paths follow the object names in the layouts, so renaming an object there breaks the lookups
// here.
constexpr const char* Panel = "Canvas/Round5PlayerPanel";
constexpr const char* Rows = "Canvas/Round5PlayerPanel/Card/Scroll View_player/Viewport/Content";
constexpr const char* Submit = "Canvas/Round5PlayerPanel/Card/submit_btn";
constexpr const char* SubmitLabel = "Canvas/Round5PlayerPanel/Card/submit_btn/Text";
constexpr const char* FirstTip = "Canvas/Round5PlayerPanel/1st_tips_obj";
constexpr const char* SecondTip = "Canvas/Round5PlayerPanel/2nd_tips_obj";

// Rows count from 1: Row(2) ends in "/Content/Player2" and belongs to the second player of the
// roster, at index 1.
std::string Row(int n) {
    return std::string(Rows) + "/Player" + std::to_string(n);
}

class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Roster and flags are shared by the whole process, so what another test left there is
        // cleared before the scene loads.
        GameData::Reset();
        ASSERT_TRUE(Ok(harness.LoadScene("DashboardTable")));
        // The game's controller as the dashboard reaches it: through the
        // dashboard's confirmation, with the round's counters, without a game
        // running around it.
        session.SetWorld(&harness.GetEngine().GetScenes());
        // The session object owns the component; this is only a pointer to it.
        game = &session.AddComponent<GameManage>();
    }
    void TearDown() override { GameData::Reset(); }

    // The card just answered was the n-th of a round of max cards; the
    // session has counted it, as it does right after opening the dashboard.
    void AnsweredCard(int n, int max) {
        // The stored progress is one ahead of the card just answered. Card 8 of 8 leaves 9, past
        // the maximum, and confirming it ends the game; card 7 leaves 8, and the round goes on.
        GameSession& state = game->Session();
        state.round = 5;
        state.iChallengeInRoundMax = max;
        state.iChallengeInRoundProgress = n + 1;
    }

    ::testing::AssertionResult Open() {
        // Opens the dashboard and connects its confirmation to the game's ClosePanel5Round. A
        // closed dashboard is destroyed along with its connection, so each opening has to come
        // through here. Tests set the roster first, since the rows are expected as soon as it is
        // open. The result carries the reason for a failure, so callers can wrap it in
        // ASSERT_TRUE.
        auto opened = scoringtest::OpenDashboard(harness);
        if (!opened) return opened;
        engine::Object* panel = harness.Find(Panel);
        auto* dashboard = panel ? panel->GetComponent<DashboardController>() : nullptr;
        if (!dashboard) return ::testing::AssertionFailure() << "the dashboard lacks its controller";
        dashboard->onAnswered = [this] { game->ClosePanel5Round(); };
        return opened;
    }

    // Without this the first tip lies over the rows and swallows the taps.
    void TipsAlreadySeen() { harness.GetEngine().GetSettings().SetInt("Round5TipsShown", 1); }

    // Which rows show the marked look: the marked picture and its name colour.
    std::vector<bool> Marks() const {
        // Row numbers run up until one is not found, so the result has one entry for each row, and
        // an empty roster gives an empty vector rather than an error.
        std::vector<bool> marks;
        for (int n = 1;; ++n) {
            const engine::Object* row = harness.Find(Row(n));
            if (!row) break;
            const bool pictured = row->GetComponent<engine::Image>()->GetSprite() == "UI/RowOn";
            const auto colour = row->Find("Text")->GetComponent<engine::Text>()->GetColor();
            const bool inked = colour.r < 0.5f;  // dark ink on the filled row, white on the outline
            // A mark has two signs, picture and ink. A row that changed only one of them fails
            // here, in whichever test called.
            EXPECT_EQ(pictured, inked) << "row " << n << " shows half a mark";
            marks.push_back(pictured);
        }
        return marks;
    }

    // Taken from the roster itself, not from the labels, so it shows what was really scored.
    std::vector<int> Points() const {
        std::vector<int> points;
        for (const auto& p : GameData::PlayersList()) points.push_back(p->point);
        return points;
    }

    // Must stay above harness, whose options are made from it: members are built in this order and
    // destroyed in reverse.
    scoringtest::HostAssets assets;
    engine::Harness harness{scoringtest::Options(assets)};
    // Declared after harness so that it is destroyed first, while the scenes it was given as its
    // world still exist.
    engine::Object session{"Session"};
    GameManage* game = nullptr;
};

TEST_F(DashboardTest, LabelFollowsTheMarksBetweenNobodyNextAndEverybody) {
    // One tap and the state it should leave. Steps build on each other, because a tap toggles its
    // row and the other marks stay.
    struct Step {
        int tap;  // row to tap, 0 for none (the dashboard as it opens)
        std::vector<bool> marks;
        const char* label;
    };
    // Row 2 goes on and off again, which brings back the first label. Then rows 1, 3 and 2 are
    // marked in turn: one or two marks of three read "Next card" and the third "Everybody did it".
    // Unmarking row 1 leaves two marks and "Next card" once more.
    const std::vector<Step> steps = {
        {0, {false, false, false}, "Nobody did it"}, {2, {false, true, false}, "Next card"},
        {2, {false, false, false}, "Nobody did it"}, {1, {true, false, false}, "Next card"},
        {3, {true, false, true}, "Next card"},       {2, {true, true, true}, "Everybody did it"},
        {1, {false, true, true}, "Next card"},
    };
    TipsAlreadySeen();
    scoringtest::SetRoster({{"Ann", 0}, {"Ben", 0}, {"Cleo", 0}});
    ASSERT_TRUE(Open());
    EXPECT_EQ(ShownRows(harness, Rows), (std::vector<std::string>{"Ann", "Ben", "Cleo"}));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        if (steps[i].tap) {
            ASSERT_TRUE(Ok(harness.Tap(Row(steps[i].tap))));
        }
        EXPECT_EQ(Marks(), steps[i].marks);
        EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), steps[i].label);
    }
    EXPECT_EQ(Points(), (std::vector<int>{0, 0, 0})) << "marking alone scores nothing";
}

TEST_F(DashboardTest, LabelIsInTheCurrentLanguage) {
    TipsAlreadySeen();
    // Set before the dashboard opens, so that even the label shown before a tap has to be French.
    ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage("French"));
    scoringtest::SetRoster({{"Ann", 0}, {"Ben", 0}});
    ASSERT_TRUE(Open());
    EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), "Personne ne l’a fait");
    ASSERT_TRUE(Ok(harness.Tap(Row(1))));
    EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), "Carte suivante");
    // With two players the second mark already makes everybody.
    ASSERT_TRUE(Ok(harness.Tap(Row(2))));
    EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), "Tout le monde l’a fait");
}

TEST_F(DashboardTest, EmptyRosterReadsNobodyAndStillConfirms) {
    TipsAlreadySeen();
    // Card 3 of 8, so confirming does not end the game.
    AnsweredCard(3, 8);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(ShownRows(harness, Rows).empty());
    // With no players, none marked and all marked are both true. The label has to settle on
    // nobody, so that case must be decided before everybody.
    EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), "Nobody did it");
    ASSERT_TRUE(Ok(harness.Tap(Submit)));
    EXPECT_FALSE(harness.Find(Panel));
}

TEST_F(DashboardTest, ConfirmScoresTheMarkedRowsOwnPlayersAndUncoversTheTable) {
    TipsAlreadySeen();
    AnsweredCard(3, 8);
    // Two players of the same name: each row stays its own player's.
    scoringtest::SetRoster({{"Sam", 2}, {"Sam", 5}, {"Lou", 1}});
    ASSERT_TRUE(Open());
    // The same tap is repeated after the confirmation, where it must succeed; the pair shows that
    // the dashboard was what blocked it.
    EXPECT_FALSE(harness.Tap("Canvas/Table/Deck/Deck1")) << "the dashboard covers the table";
    ASSERT_TRUE(Ok(harness.Tap(Row(2))));
    ASSERT_TRUE(Ok(harness.Tap(Row(3))));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true}));
    ASSERT_TRUE(Ok(harness.Tap(Submit)));
    // Rows 2 and 3 add one point each: 5 becomes 6 and 1 becomes 2. Scoring by name could have
    // given the point to the first Sam, who has to stay at 2.
    EXPECT_EQ(Points(), (std::vector<int>{2, 6, 2}));
    EXPECT_FALSE(harness.Find(Panel)) << "the dashboard closes";
    EXPECT_EQ(harness.GetEngine().GetScenes().CurrentName(), "DashboardTable") << "not the last card";
    EXPECT_TRUE(Ok(harness.Tap("Canvas/Table/Deck/Deck1"))) << "the next card can be tapped";
}

TEST_F(DashboardTest, ALargeGroupScrollsSoEveryPlayerCanBeMarked) {
    TipsAlreadySeen();
    std::vector<std::pair<std::string, int>> roster;
    // Enough rows to run past the bottom of the list's view.
    for (int i = 1; i <= 12; ++i) roster.push_back({"Player " + std::to_string(i), 0});
    scoringtest::SetRoster(roster);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(harness.Tap(Row(12))) << "the last row starts below the list's view";
    // The drag begins on a row, so the rows must let the list scroll beneath them.
    ASSERT_TRUE(Ok(harness.Drag(Row(3), {0, -900})));
    ASSERT_TRUE(Ok(harness.Tap(Row(12))));
    // Index 11 is row 12, since the vector starts at 0.
    EXPECT_TRUE(Marks()[11]);
    // One mark among twelve players, neither nobody nor everybody.
    EXPECT_EQ(harness.TextOf(SubmitLabel).Value(), "Next card");
}

TEST_F(DashboardTest, TwoTapsOnConfirmInOneFrameScoreTheCardOnce) {
    TipsAlreadySeen();
    AnsweredCard(3, 8);
    scoringtest::SetRoster({{"Ann", 0}, {"Ben", 0}});
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Ok(harness.Tap(Row(1))));
    // Clicked through the button itself, so that no frame can run between the two clicks. The
    // pointer stays good for the second one because removal waits for the end of the frame.
    auto* button = harness.Find(Submit)->GetComponent<engine::Button>();
    button->Click();
    button->Click();  // the dashboard is removed only at the frame's end
    harness.Step();
    // Ann has 1 and not 2: the second click found the dashboard still there but must not score
    // again.
    EXPECT_EQ(Points(), (std::vector<int>{1, 0}));
}

TEST_F(DashboardTest, ConfirmingTheRoundsLastCardScoresItThenShowsTheRanking) {
    struct Case {
        const char* name;
        int card;
        bool markAnn;
        bool gameOver;
        // Text and names expected on the ranking's first page; unused when the game goes on.
        const char* firstPage;
        std::vector<std::string> firstPageRows;
    };
    // With Ann marked she stands alone on the first page with 1. With nobody marked both players
    // have 0 and share that page. Card 7 of 8 leaves the table in place.
    const std::vector<Case> cases = {
        {"the 8th card of 8 with Ann marked", 8, true, true, "1 sip", {"Ann"}},
        {"the 8th card with nobody marked still ends the game", 8, false, true, "0 sip", {"Ann", "Ben"}},
        {"the 7th card goes on", 7, true, false, "", {}},
    };
    TipsAlreadySeen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have ended in the Gameover scene, so the table is loaded again.
        ASSERT_TRUE(Ok(harness.LoadScene("DashboardTable")));
        // Ending a game records it for today. Left in place, that record from the first two cases
        // would make the third look finished, and would let the second pass without recording
        // anything.
        harness.GetEngine().GetSettings().DeleteKey(GameData::TodayKey());
        // Also sets the points back to 0 after the previous case.
        scoringtest::SetRoster({{"Ann", 0}, {"Ben", 0}});
        AnsweredCard(c.card, 8);
        ASSERT_TRUE(Open());
        if (c.markAnn) {
            ASSERT_TRUE(Ok(harness.Tap(Row(1))));
        }
        ASSERT_TRUE(Ok(harness.Tap(Submit)));
        // One more frame for the change of scene that the confirmation asks for.
        harness.Step();
        EXPECT_EQ(Points(), (std::vector<int>{c.markAnn ? 1 : 0, 0}));
        // A finished round leaves for the ranking; otherwise the table is still the current scene.
        EXPECT_EQ(harness.GetEngine().GetScenes().CurrentName(), c.gameOver ? "Gameover" : "DashboardTable");
        EXPECT_EQ(GameData::PartyFinishedToday(), c.gameOver);
        if (c.gameOver) {
            EXPECT_EQ(harness.TextOf("Canvas/safearea/Result/SipAmountText").Value(), c.firstPage);
            EXPECT_EQ(ShownRows(harness, "Canvas/safearea/Result/Scroll View/Viewport/Content"),
                      c.firstPageRows);
        }
    }
}

TEST_F(DashboardTest, TipsShowUntilBothAreTappedAwayAndThenNeverAgain) {
    auto& settings = harness.GetEngine().GetSettings();
    scoringtest::SetRoster({{"Ann", 0}, {"Ben", 0}});

    // This test leaves out TipsAlreadySeen, so the setting is missing and the first tip shows.
    ASSERT_TRUE(Open());
    EXPECT_TRUE(harness.IsActive(FirstTip));
    EXPECT_FALSE(harness.IsActive(SecondTip));
    EXPECT_FALSE(harness.Tap(Row(1))) << "the tip covers the rows";
    ASSERT_TRUE(Ok(harness.Tap(FirstTip)));
    EXPECT_FALSE(harness.IsActive(FirstTip));
    EXPECT_TRUE(harness.IsActive(SecondTip));
    // Written after the second tip only, so a group that is interrupted halfway sees both again.
    EXPECT_FALSE(settings.HasKey("Round5TipsShown")) << "only the second tip completes them";

    // The dashboard goes before the second tip is tapped: the next starts over.
    harness.Find(Panel)->Destroy();
    // Destroy takes effect at the frame's end; without this step the old panel would still be
    // found under the same path.
    harness.Step();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(harness.IsActive(FirstTip));
    ASSERT_TRUE(Ok(harness.Tap(FirstTip)));
    ASSERT_TRUE(Ok(harness.Tap(SecondTip)));
    EXPECT_FALSE(harness.IsActive(SecondTip));
    // The value that TipsAlreadySeen writes for the other tests.
    EXPECT_EQ(settings.GetInt("Round5TipsShown", 0), 1);
    EXPECT_TRUE(Ok(harness.Tap(Row(1)))) << "the rows are uncovered";

    harness.Find(Panel)->Destroy();
    harness.Step();
    // A third dashboard in the same engine: the stored setting keeps both tips away, and rows take
    // taps at once.
    ASSERT_TRUE(Open());
    EXPECT_FALSE(harness.IsActive(FirstTip));
    EXPECT_FALSE(harness.IsActive(SecondTip));
    EXPECT_TRUE(Ok(harness.Tap(Row(2))));
}

// Each row's points so far in a label of its own beside the name: its value
// as the group scored it, one readable line that stays clear of the name
// (still cut with "…" when long), the row's ink when marked, unchanged by a
// mark until the card is confirmed.
TEST(DashboardPointsTest, EachRowShowsItsPointsBesideTheNameAtEveryShape) {
    // Has to be too long for the row in each of the three shapes, since the test expects it cut.
    const std::string longName = "Marie-Christine de la Fontaine";
    scoringtest::HostAssets assets;
    for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        GameData::Reset();
        scoringtest::SetRoster({{longName, 8}, {"Bo", 1}, {"Cleo", 0}});
        engine::Harness harness{scoringtest::Options(assets, size)};
        // Each shape has an engine of its own, so the tips are switched off for each one.
        harness.GetEngine().GetSettings().SetInt("Round5TipsShown", 1);
        // In French 0 takes the singular, "0 pt", where English has "0 pts"; row 3 is the one that
        // tells them apart.
        const bool french = size.x == 1280;  // one shape in French: its nought is singular
        ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage(french ? "French" : "English"));
        ASSERT_TRUE(Ok(harness.LoadScene("DashboardTable")));
        ASSERT_TRUE(scoringtest::OpenDashboard(harness));
        // Positions are measured below, so the panel must have come to rest.
        harness.Step(15);  // past its opening motion
        struct RowCase {
            int row;
            const char* english;
            const char* french;
        };
        for (const auto& [n, english, inFrench] :
             std::vector<RowCase>{{1, "8 pts", "8 pts"}, {2, "1 pt", "1 pt"}, {3, "0 pts", "0 pt"}}) {
            SCOPED_TRACE("row " + std::to_string(n));
            const engine::Object* row = harness.Find(Row(n));
            // An ASSERT, because the row is dereferenced right after.
            ASSERT_NE(row, nullptr);
            const engine::Object* label = row->Find("Points");
            ASSERT_NE(label, nullptr);
            const auto* text = label->GetComponent<engine::Text>();
            EXPECT_EQ(text->GetText(), french ? inFrench : english);

            // Where a label's text is drawn: its layout's bounds mapped onto its box on screen.
            const auto drawn = [](const engine::Object& owner, const engine::Text& label) {
                // The layout's bounds are in drawn pixels, while the quad gives the box in world
                // units, so the text's edges are carried over as fractions of the box. With
                // bounds.x 30 in a box 120 pixels wide, whose quad starts at 200 and is 60 wide,
                // the left edge lies at 200 + 30 / 120 * 60 = 215.
                const engine::TextLayout& laid = label.CurrentLayout();
                const auto quad = owner.GetTransform().WorldQuad();
                // The rectangle's own width is in canvas units; the scale turns it into the pixels
                // that the bounds use.
                const float box = owner.GetTransform().RectSize().x * engine::CanvasScale(label);
                const float wide = quad.corner[1].x - quad.corner[0].x;
                return std::pair{quad.corner[0].x + laid.bounds.x / box * wide,
                                 quad.corner[0].x + (laid.bounds.x + laid.bounds.w) / box * wide};
            };
            const engine::TextLayout& laid = text->CurrentLayout();
            ASSERT_EQ(laid.lines.size(), 1u);
            EXPECT_TRUE(laid.fits);
            // The limit grows with the canvas scale and is cut to a whole number: at scale 1.25,
            // 18 becomes 22.5 and the text needs at least 22 pixels.
            EXPECT_GE(laid.pixelSize, static_cast<int>(18 * engine::CanvasScale(*text)))
                << "below the smallest type";
            const auto frame = row->GetTransform().WorldQuad();
            const auto [left, right] = drawn(*label, *text);
            // Half a unit of slack for rounding.
            EXPECT_GE(left, frame.corner[0].x - 0.5f) << "past the row's left end";

            const engine::Object* nameLabel = row->Find("Text");
            const auto* name = nameLabel->GetComponent<engine::Text>();
            const engine::TextLayout& nameLaid = name->CurrentLayout();
            ASSERT_EQ(nameLaid.lines.size(), 1u);
            const auto [nameLeft, nameRight] = drawn(*nameLabel, *name);
            // The points stand to the left of the name, so their right edge is the one that must
            // not reach it.
            EXPECT_GT(nameLeft, right) << "the points run into the name";
            // The row's right end holds the mark's circle, as wide as the
            // points' side.
            EXPECT_LE(nameRight, frame.corner[1].x - (right - frame.corner[0].x) + 0.5f)
                << "the name runs into the mark";
            // Only row 1 holds the long name; the short ones have nothing to cut.
            if (n == 1) {
                const std::string& shown = nameLaid.lines[0].text;
                EXPECT_NE(shown, longName) << "too long for the row: cut";
                // The ellipsis takes three bytes in UTF-8, hence the last 3 bytes and not the last
                // character.
                EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
            }
        }
        ASSERT_TRUE(Ok(harness.Tap(Row(2))));
        const auto* marked = harness.Find(Row(2) + "/Points")->GetComponent<engine::Text>();
        // Row 2 has been tapped but not confirmed, so the label keeps the value from the roster.
        EXPECT_EQ(marked->GetText(), "1 pt") << "a mark scores only when confirmed";
        EXPECT_LT(marked->GetColor().r, 0.5f) << "dark ink on the marked row";
        // Row 3 is the control: its ink stays light, so the mark changed its own row only.
        EXPECT_GT(harness.Find(Row(3) + "/Points")->GetComponent<engine::Text>()->GetColor().r, 0.5f);
    }
    // These tests have no fixture whose TearDown would clear the shared state.
    GameData::Reset();
}

}  // namespace

namespace {

// Screenshots for people to look at: the first dashboard with its first tip,
// the second tip, and a dashboard with two of five players marked (each row
// with its points), in both languages at the smallest and the tallest phone
// shapes and a desktop window.
TEST(DashboardScreenshotTest, TipsAndMarkedRowsInBothLanguagesAndSizes) {
    scoringtest::HostAssets assets;
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size :
             {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}}) {
            // Names the files, as in "en-540x960", so the six combinations do not overwrite each
            // other. The language is compared as a std::string because comparing two character
            // pointers would compare addresses.
            const std::string tag = std::string(language == std::string("English") ? "en" : "fr") + "-" +
                                    std::to_string(static_cast<int>(size.x)) + "x" +
                                    std::to_string(static_cast<int>(size.y));
            SCOPED_TRACE(tag);
            GameData::Reset();
            scoringtest::SetRoster(
                {{"Ann", 3}, {"Benjamin-Alexandre", 1}, {"Cleo", 0}, {"Dan", 7}, {"Eva", 2}});
            // The tips setting is left unset here, so the first tip is showing when the dashboard
            // opens.
            engine::Harness harness{scoringtest::Options(assets, size)};
            ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage(language));
            ASSERT_TRUE(Ok(harness.LoadScene("DashboardTable")));
            ASSERT_TRUE(scoringtest::OpenDashboard(harness));
            // A picture taken earlier could catch the panel halfway.
            harness.Step(15);  // past its opening motion
            const auto folder = testshots::Folder();
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(
                harness, folder / ("dashboard-tip1-" + tag + ".png"), size));
            ASSERT_TRUE(Ok(harness.Tap(FirstTip)));
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(
                harness, folder / ("dashboard-tip2-" + tag + ".png"), size));
            // Until this tip is tapped away as well, the rows below cannot be reached.
            ASSERT_TRUE(Ok(harness.Tap(SecondTip)));
            // Rows 2 and 4 are marked, so marked and unmarked rows stand next to each other in the
            // picture.
            ASSERT_TRUE(Ok(harness.Tap(Row(2))));
            ASSERT_TRUE(Ok(harness.Tap(Row(4))));
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(
                harness, folder / ("dashboard-marked-" + tag + ".png"), size));
        }
    }
    GameData::Reset();
}

}  // namespace
