// The table under the group's hands: cards that stay on the table when the
// window changes, taps that close a screen and nothing more, and Escape as
// the back of whatever covers the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenShapes.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"

namespace {

using engine::HttpRequest;
using engine::HttpResult;
using engine::Object;
using engine::Vec2;

// Works the table with raw input, such as taps at screen points, the Escape key and new window
// sizes, and checks where the cards lie and which screen ends up on top. Rectangles and shares of
// the table make positions comparable between window sizes. The tests that loop build a new game
// in each pass with Start and drop harness and driver at its end. Their case tables hold closures
// that bring one screen up, so the same taps or keys can be tried on each.
struct Box {
    Vec2 min, max;
    bool Overlaps(const Box& o) const {
        // The comparisons are strict, so boxes that merely touch do not overlap: with spans 0 to
        // 10 and 10 to 20, 10 < 10 is false.
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

// The screen rectangle a drawn object covers, its turn included.
Box BoxOf(const Object& object) {
    // The result is the upright rectangle around the turned corners, so it is larger than a tilted
    // card: a square of side 1 turned by 45 degrees gives a side of about 1.41. Checks made with
    // it are on the strict side.
    const auto quad = object.GetTransform().WorldQuad();
    // Starts from a real corner; starting from zero would stretch every box to the origin.
    Box box{quad.corner[0], quad.corner[0]};
    for (const Vec2& c : quad.corner) {
        box.min = {std::min(box.min.x, c.x), std::min(box.min.y, c.y)};
        box.max = {std::max(box.max.x, c.x), std::max(box.max.y, c.y)};
    }
    return box;
}

class TableInput : public GameFixture {
protected:
    void Escape() {
        H().GetEngine().GetInput().KeyDown("escape");
        H().Step();
    }
    // Where a card lies as a share of the table's rectangle.
    Vec2 ShareOnTable(const Object& card) {
        const Box table = BoxOf(*H().Find("Canvas/Table/Deck"));
        const Vec2 at = card.GetTransform().WorldCenter();
        // A centre at 150 on a table from 100 to 300 has the share 0.25. The share stays the same
        // when table and card scale together, while the pixel position does not.
        return {(at.x - table.min.x) / (table.max.x - table.min.x),
                (at.y - table.min.y) / (table.max.y - table.min.y)};
    }
    // A deck card moved under the point, so a tap that gets through lands on it.
    void PutDeckCardUnder(Vec2 point) {
        Object* card = driver->DeckCards().front();
        // The card is moved by hand because the dealt places need not lie under the control.
        // Without a card there, a tap that got through would hit nothing and the test would prove
        // little.
        card->GetTransform().SetWorldPosition({point.x, point.y, 0});
        H().AwaitCloseGuard();  // of the taps that brought the screen up
        H().Step();
    }
};

TEST_F(TableInput, DeckCardsKeepTheirPlaceOnTheTableWhateverTheWindowBecomes) {
    Start();
    LoadGame();
    CloseNewRound();
    // The same objects are measured after every resize, so index i means the same card in shares,
    // dealtAt and cards. No card is played until the last measurement is done.
    const auto cards = driver->DeckCards();
    ASSERT_GE(cards.size(), 18u);
    std::vector<Vec2> shares, dealtAt;
    for (const Object* card : cards) {
        shares.push_back(ShareOnTable(*card));
        dealtAt.push_back(card->GetTransform().WorldCenter());
    }
    auto& screen = H().GetEngine().GetScreen();
    // 540x960 comes once after a landscape window and once after a tall one, so an error that
    // builds up from resize to resize would show on the way back.
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{540, 960}, Vec2{1000, 2100}, Vec2{540, 960}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        screen.SetSize(size);
        H().Step(2);
        const Object* back = H().Find("Canvas/safearea/back_btn");
        const Box window{{0, 0}, size};
        for (size_t i = 0; i < cards.size(); ++i) {
            const Vec2 share = ShareOnTable(*cards[i]);
            // The tolerance is a share as well: on a table 500 wide, 0.005 allows 2.5 units.
            EXPECT_NEAR(share.x, shares[i].x, 0.005f) << "card " << i;
            EXPECT_NEAR(share.y, shares[i].y, 0.005f) << "card " << i;
            const Box box = BoxOf(*cards[i]);
            EXPECT_FALSE(box.Overlaps(BoxOf(*back))) << "card " << i << " lies over the back button";
            EXPECT_TRUE(box.min.x >= 0 && box.min.y >= 0 && box.max.x <= window.max.x &&
                        box.max.y <= window.max.y)
                << "card " << i << " runs off the window";
        }
        // At this size the cards must return to the very points where they were dealt, within half
        // a unit. At the other sizes only their shares can be compared.
        if (size.x == 540) {
            for (size_t i = 0; i < cards.size(); ++i) {
                EXPECT_NEAR(cards[i]->GetTransform().WorldCenter().x, dealtAt[i].x, 0.5f) << "card " << i;
                EXPECT_NEAR(cards[i]->GetTransform().WorldCenter().y, dealtAt[i].y, 0.5f) << "card " << i;
            }
        }
    }
    // Still in play after all that.
    TapDeckCard();
    WaitOpen();
}

// A quick second tap on the control that closed a screen (a double tap) never
// turns the card that lay under it.
TEST_F(TableInput, ADoubleTapThatClosesAScreenNeverReachesTheTable) {
    struct Case {
        const char* screen;
        std::function<void()> open;  // brings the screen up
        const char* control;         // the tap that closes it
        // A pointer to the member, not to a bound driver: each pass builds a new driver, and the
        // query is applied to whichever is current.
        bool (session::GameDriver::*shown)() const;
    };
    // The new-round case opens nothing, since LoadGame itself brings that screen up. The dashboard
    // case has to play to round 5 and close a card there, then clear the tips that lie over the
    // dashboard.
    const Case cases[] = {
        {"new round", [] {}, "Canvas/NewRound/Panel/CloseButton", &session::GameDriver::NewRoundShown},
        {"card view",
         [this] {
             CloseNewRound();
             TapDeckCard();
             WaitOpen();
         },
         "Canvas/CardView/CardChallenge", &session::GameDriver::CardViewShown},
        {"dashboard",
         [this] {
             PlayUpToRound(5);
             CloseNewRound();
             TapDeckCard();
             WaitOpen();
             CloseCard();
             ASSERT_TRUE(driver->TapTipsAway());
         },
         "Canvas/Round5PlayerPanel/Card/submit_btn", &session::GameDriver::DashboardShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Start();
        LoadGame();
        c.open();
        ASSERT_TRUE(((*driver).*c.shown)());
        // Fixed while the control is on screen, so both taps land on the same point even after the
        // first has closed it.
        const Vec2 at = H().Find(c.control)->GetTransform().WorldCenter();
        PutDeckCardUnder(at);
        const size_t cardsBefore = driver->DeckCards().size();
        const int progress = Session().iChallengeInRoundProgress;
        auto& input = H().GetEngine().GetInput();
        input.Tap(at);
        // The second tap must fall within the time in which a closed screen still holds off taps;
        // a longer wait would test an ordinary tap on the table instead.
        H().Step(9);  // 0.15 s, a finger's double tap
        input.Tap(at);
        H().Step(3);
        EXPECT_FALSE(((*driver).*c.shown)()) << "the first tap did not close it";
        EXPECT_FALSE(driver->CardViewShown()) << "the second tap turned a card";
        EXPECT_EQ(driver->DeckCards().size(), cardsBefore);
        // Closing the card view counts its card, so one step forward is allowed. Two would mean
        // that the second tap had counted as well.
        EXPECT_LE(Session().iChallengeInRoundProgress, progress + 1);
        harness.reset();
        driver.reset();
    }
}

TEST_F(TableInput, EscapeIsTheBackOfWhatCoversTheTable) {
    struct Case {
        const char* covering;
        std::function<void()> open;
        // Runs right after a single Escape, before the loop sends a second one to a dialog that is
        // up.
        std::function<void()> afterEscape;
    };
    // Shared by the cases in which Escape asks whether to leave. The title is checked too, because
    // the dialog being active does not say which question it asks.
    const auto leaveDialog = [this] {
        ASSERT_TRUE(H().IsActive("Persistent/Alert"));
        EXPECT_EQ(TextAt("Persistent/Alert/Title"), H().GetEngine().GetLocalization().Text("quit"));
    };
    const Case cases[] = {
        {"new round", [this] { LoadGame(); },
         [&] {
             leaveDialog();
             EXPECT_TRUE(driver->NewRoundShown());
         }},
        {"table",
         [this] {
             LoadGame();
             CloseNewRound();
         },
         leaveDialog},
        {"card view",
         [this] {
             LoadGame();
             CloseNewRound();
             TapDeckCard();
             WaitOpen();
         },
         [this] {
             // Here Escape closes the card as a tap would, moving the progress from 1 to 2, and
             // asks nothing.
             EXPECT_FALSE(driver->CardViewShown());
             EXPECT_FALSE(H().IsActive("Persistent/Alert"));
             EXPECT_EQ(Session().iChallengeInRoundProgress, 2) << "the card counts as seen";
         }},
        {"dashboard",
         [this] {
             LoadGame();
             PlayUpToRound(5);
             CloseNewRound();
             TapDeckCard();
             WaitOpen();
             CloseCard();
         },
         [&] {
             leaveDialog();
             EXPECT_TRUE(driver->DashboardShown()) << "the answers are the group's to give";
         }},
        {"waiting overlay",
         [this] {
             // Set after Start and before LoadGame. Content fetches stay unanswered, while every
             // other request gets an empty list, so only the cards hold the table up.
             http->responder = [](const HttpRequest& r) -> std::optional<HttpResult> {
                 if (IsContentFetch(r)) return std::nullopt;
                 return Ok("[]");
             };
             LoadGame();
             ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
             H().Step();
             ASSERT_TRUE(driver->WaitingShown());
         },
         [&] {
             EXPECT_FALSE(driver->WaitingShown());
             leaveDialog();
         }},
        {"new round over the no-content notice",
         [this] {
             AnswerContentWith([](const HttpRequest&) { return Ok("[]"); });
             LoadGame();
             H().Step(2);
             // Both screens are up at once. The new round lies on top, so Escape must act for it
             // and leave the notice alone.
             ASSERT_TRUE(driver->NoticeShown());
             ASSERT_TRUE(driver->NewRoundShown());
         },
         [&] {
             leaveDialog();
             EXPECT_TRUE(driver->NewRoundShown());
         }},
        {"no-content notice",
         [this] {
             AnswerContentWith([](const HttpRequest&) { return Ok("[]"); });
             LoadGame();
             H().Step(2);
             // Closing the new round leaves the notice on top, and the same key now goes to the
             // pack screen without asking.
             ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
             ASSERT_TRUE(driver->NoticeShown());
         },
         [this] { EXPECT_EQ(H().GetEngine().GetScenes().CurrentName(), "Level"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.covering);
        Start();
        c.open();
        // A failed assertion inside open() returns only from the closure, so the test has to stop
        // itself before sending Escape to a screen that never came up.
        if (HasFatalFailure()) return;
        Escape();
        c.afterEscape();
        // With the leave dialog up, Escape answers it "no".
        if (H().IsActive("Persistent/Alert")) {
            Escape();
            EXPECT_FALSE(H().IsActive("Persistent/Alert"));
            // Answering no keeps the group in the game. The card view and the bare notice raise no
            // dialog and skip this block; the notice has left the scene by then.
            EXPECT_EQ(H().GetEngine().GetScenes().CurrentName(), "Gameplay");
        }
        harness.reset();
        driver.reset();
    }
}

// The notice's ways out each read on one line, in every language.
TEST_F(TableInput, TheNoticesButtonsReadOnOneLine) {
    for (const char* language : {"English", "French"}) {
        // The label's units are the same at every portrait shape; a landscape
        // window draws the panel smaller.
        for (const Vec2 size : {Vec2{540, 960}, Vec2{1280, 720}}) {
            SCOPED_TRACE(std::string(language) + " at " + screenshapes::Name(size));
            // An empty list as the content answer is what brings up the notice whose buttons are
            // measured.
            AnswerContentWith([](const HttpRequest&) { return Ok("[]"); });
            GameSetup setup;
            setup.screen = size;
            setup.language = language;
            Start(setup);
            LoadGame();
            H().Step(2);
            ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
            ASSERT_TRUE(driver->NoticeShown());
            H().Find("Canvas/NoContent/Panel/Retry")->SetActive(true);  // the longest panel
            // The panel needs a frame with the third button on before the layouts are read.
            H().Step();
            for (const char* button : {"Retry", "ToMainMenu", "ToLevel"}) {
                const auto* label = H().Find(std::string("Canvas/NoContent/Panel/") + button + "/Label")
                                        ->GetComponent<engine::Text>();
                const auto& layout = label->CurrentLayout();
                EXPECT_EQ(layout.lines.size(), 1u) << button << ": \"" << label->GetText() << "\" wraps";
                // One line is not enough by itself: the text must also fit the space the label
                // has.
                EXPECT_TRUE(layout.fits) << button;
            }
            harness.reset();
            driver.reset();
        }
    }
}

}  // namespace
