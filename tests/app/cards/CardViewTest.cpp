// The card view driven with fixed frames: where the moving card lies at each
// step of the flight and the turn, which taps it takes when, and what its
// buttons send and store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "base/Text.h"
#include "common/Screenshots.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Image.h"

namespace {

using ChallengeClass::TamskChallenge;
using engine::Object;
using engine::Vec2;
using engine::Vec3;

// Drives the card view through a running game, frame by frame, and checks both what is on screen
// and what is left behind. A test opens a game, turns a deck card into the kind it needs, taps it,
// and then steps time through the flight, the first half of the turn, the face swap and the second
// half until the view counts as open. Closing a card moves the session's iChallengeInRoundProgress
// on, so that counter shows whether a card was closed, and how often. Likes are read from the
// recorded posts and the rate button's effects from the settings and the recorded system calls.
constexpr const char* kCard = "Canvas/CardView/CardChallenge";
constexpr const char* kFace = "Canvas/CardView/CardChallenge/CardUp";

// A copy of the values, so a pose taken before a tap still holds after the object has moved.
struct Pose {
    Vec3 position;
    Vec3 euler;
    Vec2 size;
};

Pose PoseOf(const Object& object) {
    const auto& t = object.GetTransform();
    return {t.WorldPosition(), t.LocalEulerNormalized(), t.RectSize()};
}

// Angles are compared as plain numbers without wrapping, so 359.9 and 0 would count as different.
// The depth, position.z, is not compared.
void ExpectPose(const Pose& actual, const Pose& expected, const char* what) {
    SCOPED_TRACE(what);
    const float eps = 1e-3f;
    EXPECT_NEAR(actual.position.x, expected.position.x, eps);
    EXPECT_NEAR(actual.position.y, expected.position.y, eps);
    EXPECT_NEAR(actual.euler.x, expected.euler.x, eps);
    EXPECT_NEAR(actual.euler.y, expected.euler.y, eps);
    EXPECT_NEAR(actual.euler.z, expected.euler.z, eps);
    EXPECT_NEAR(actual.size.x, expected.size.x, eps);
    EXPECT_NEAR(actual.size.y, expected.size.y, eps);
}

class CardView : public GameFixture {
protected:
    // The new-round screen is closed here so that the deck can be tapped as soon as this returns.
    void Open(GameSetup setup = {}) {
        Start(setup);
        LoadGame();
        CloseNewRound();
    }
    // The topmost deck card, made into a card of mode and lying at angle.
    Object& DeckCard(int mode, float angle) {
        auto cards = driver->TappableDeckCards();
        EXPECT_FALSE(cards.empty());
        Object& card = *cards.back();
        // Replaces whatever kind the card had: 0 and up is a pack, -1 the rate-us card and -2 a
        // custom card.
        card.GetComponent<SelectCard>()->InitCard(mode);
        card.GetTransform().localEuler = {0, 0, angle};
        return card;
    }
    void TapDeck(Object& card) {
        // The new name gives this one card a path of its own for the tap. A failed ASSERT below
        // leaves only this helper, and the calling test runs on.
        card.SetName("Chosen");
        ASSERT_TRUE(H().Tap("Canvas/Table/Deck/Chosen"));
    }
    Object& Moving() { return *H().Find(kCard); }
    // PositionTransi marks the pose in which the flight ends and to which the turn returns.
    Pose Centre() { return PoseOf(*H().Find("Canvas/CardView/PositionTransi")); }
    ShowCard& View() { return *H().Find("Canvas/CardView")->GetComponent<ShowCard>(); }
    size_t StatementPosts() {
        size_t n = 0;
        // The find result is a bool added as 0 or 1; posts to other addresses are left out of the
        // count.
        for (const auto& r : http->posted) n += r.url.find("/Haldo/querypost.php") != std::string::npos;
        return n;
    }
};

TEST_F(CardView, TheFlightStartsOnTheDeckCardAndEndsExactlyOnTheCentre) {
    Open();
    Object& deck = DeckCard(0, 350);
    // Taken before the tap, as the moving card must take over exactly this pose.
    const Pose start = PoseOf(deck);
    TapDeck(deck);
    ExpectPose(PoseOf(Moving()), start, "at the start");

    // The tap's frame was the one the view waits; the flight's first update follows.
    H().Step(1, 0.05f);
    // A tenth of the way from 350 down to 0 degrees: the long way round, through 340.
    EXPECT_NEAR(Moving().GetTransform().LocalEulerNormalized().z, 315.0f, 1e-3f);
    // Five steps of 0.05 s are half of a flight of 0.5 s, so half of 350 degrees is left: 175. The
    // first step alone left nine tenths, 315.
    H().Step(4, 0.05f);
    EXPECT_NEAR(Moving().GetTransform().LocalEulerNormalized().z, 175.0f, 1e-3f);
    H().Step(5, 0.05f);
    ExpectPose(PoseOf(Moving()), Centre(), "after the flight");
    // The title tab belongs to the turn, so it must still be hidden when the flight has just
    // ended.
    EXPECT_FALSE(H().IsActive("Canvas/CardView/TitleCard"));
}

// Time left over from a long frame is not carried into the next phase, so even frames of a second
// pass through the phases one by one.
TEST_F(CardView, OneLongFrameCompletesEachPhase) {
    Open();
    TapDeck(DeckCard(0, 123));
    // PositionTransi2 holds the angle at which the card is seen from its edge, where the faces can
    // swap unnoticed.
    const Vec3 edgeOn = H().Find("Canvas/CardView/PositionTransi2")->GetTransform().LocalEulerNormalized();
    H().Step(1, 1.0f);  // the whole flight
    ExpectPose(PoseOf(Moving()), Centre(), "after one frame of flight");
    H().Step(1, 1.0f);  // the flight is seen to be over
    H().Step(1, 1.0f);  // one more frame: the title tab shows, the whole first half runs
    EXPECT_TRUE(H().IsActive("Canvas/CardView/TitleCard"));
    EXPECT_NEAR(Moving().GetTransform().LocalEulerNormalized().y, edgeOn.y, 1e-3f);
    EXPECT_FALSE(H().IsActive(kFace));
    H().Step(1, 1.0f);  // the faces swap and the whole second half runs
    EXPECT_TRUE(H().IsActive(kFace));
    EXPECT_FALSE(H().IsActive("Canvas/CardView/CardChallenge/CardDown"));
    ExpectPose(PoseOf(Moving()), Centre(), "after the turn");
    // The turn is complete, but the view counts as open one frame later.
    EXPECT_FALSE(View().IsOpen());
    H().Step(1, 1.0f);
    EXPECT_TRUE(View().IsOpen());
}

TEST_F(CardView, TapsBeforeTheTurnEndsDoNothing) {
    Open();
    TapDeck(DeckCard(0, 40));
    for (int frame = 0; frame < 40 && !View().IsOpen(); ++frame) {
        // Each tap runs a frame of 1/60 s; taps that miss leave the view as it is.
        for (const std::string& path : {std::string(kCard), std::string("Canvas/CardView/TitleCard"),
                                        std::string(kFace) + "/Likes/LikeButton"}) {
            // Checked before each tap and not just once a round, because a tap on an open view
            // would close it and spoil the test.
            if (View().IsOpen()) break;
            (void)H().Tap(path);
        }
        ASSERT_TRUE(H().IsActive("Canvas/CardView")) << "closed at attempt " << frame;
        EXPECT_FALSE(View().IsClosed());
    }
    EXPECT_EQ(StatementPosts(), 0u);
    // Still 1, so none of the early taps counted as closing the card; the close below moves it to
    // 2.
    EXPECT_EQ(Session().iChallengeInRoundProgress, 1);
    ASSERT_TRUE(driver->WaitCardOpen());
    CloseCard();
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
}

TEST_F(CardView, OnlyTheRateButtonWorksDuringTheSecondHalfOfTheTurn) {
    GameSetup setup;
    // Without a store address the rate button would neither store anything nor close the card.
    setup.storeUrl = "https://store.example/fendry";
    Open(setup);
    TapDeck(DeckCard(-1, 10));
    // The face shows when the second half of the turn begins.
    ASSERT_TRUE(H().WaitUntil([&] { return H().IsActive(kFace); }, 60));
    // Face shown but view not yet open: this pins the moment to the second half of the turn.
    ASSERT_FALSE(View().IsOpen());
    EXPECT_FALSE(H().Tap(std::string(kFace) + "/Likes/LikeButton")) << "the rate-us card has no like button";
    (void)H().Tap("Canvas/CardView/TitleCard");
    EXPECT_TRUE(H().IsActive("Canvas/CardView"));
    ASSERT_TRUE(H().Tap(std::string(kFace) + "/RateButton"));
    EXPECT_EQ(H().GetEngine().GetSettings().GetInt("showratedare"), 1);
    // The cast is unchecked and relies on the harness running with the recording services.
    auto& system = static_cast<engine::RecordingSystemServices&>(H().GetEngine().GetSystem());
    ASSERT_EQ(system.OpenedAddresses().size(), 1u);
    EXPECT_EQ(system.OpenedAddresses()[0].url, "https://store.example/fendry");
    EXPECT_FALSE(H().IsActive("Canvas/CardView"));
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
}

TEST_F(CardView, WhatEachKindOfCardShowsAndSends) {
    struct Case {
        const char* name;
        int mode;
        bool soft;
        bool icon;
        bool likes;
        bool rate;
    };
    // The three flags at the end are what must be visible: the pack icon, the like buttons and the
    // rate button.
    const Case cases[] = {
        {"pack card", 2, false, true, true, false},
        {"pack card in soft mode", 2, true, true, true, false},
        {"rate-us card", -1, false, false, false, true},
        {"custom card", -2, false, false, true, false},
    };
    GameSetup setup;
    setup.packs = {0, 2};
    Open(setup);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::SetSoft(c.soft);
        // A new-round screen may have come up after the previous case, and it has to go before the
        // deck can be tapped.
        if (driver->NewRoundShown()) CloseNewRound();
        // The custom statement must be in the session before the card is opened, as that is where
        // its text comes from.
        if (c.mode == -2) Session().CustomList = {{4, "a card we wrote", "English", 1}};
        TapDeck(DeckCard(c.mode, 0));
        ASSERT_TRUE(driver->WaitCardOpen());
        EXPECT_EQ(H().IsActive("Canvas/CardView/TitleCard/Icon"), c.icon);
        if (c.icon) {
            // For mode 2 the name ends in card2, or in softcard2 in soft mode.
            EXPECT_EQ(
                H().Find("Canvas/CardView/TitleCard/Icon")->GetComponent<engine::Image>()->GetSprite(),
                std::string("AppElements/Cards/") + (c.soft ? "softcard" : "card") + std::to_string(c.mode));
        }
        EXPECT_EQ(H().IsActive(std::string(kFace) + "/Likes"), c.likes);
        EXPECT_EQ(H().IsActive(std::string(kFace) + "/RateButton"), c.rate);
        const auto colour = GameData::GetCardColor(c.mode);
        const auto light =
            H().Find(std::string(kFace) + "/RedLight")->GetComponent<engine::Image>()->GetColor();
        EXPECT_EQ(light.r, colour.r);
        EXPECT_EQ(light.b, colour.b);
        EXPECT_EQ(Statement(), Session().currentChallenge.question);
        // Posts pile up over the cases, so the count is taken anew and compared with one more.
        const auto posts = StatementPosts();
        if (c.likes) {
            // The pack cards take the like and the custom card the dislike, so both counters are
            // covered. Either one also closes the view, as the check at the end of the loop
            // expects.
            ASSERT_TRUE(driver->Like(c.mode != -2));
            ASSERT_EQ(StatementPosts(), posts + 1);
            const std::string expected = (c.mode != -2 ? "UPDATE Quorbel SET good = good+1 WHERE id="
                                                       : "UPDATE Quorbel SET bad = bad+1 WHERE id=") +
                                         std::to_string(Session().currentChallenge.id);
            EXPECT_EQ(StatementOf(http->posted.back()), expected);
        } else {
            // Closing the rate-us card by a tap stores nothing.
            CloseCard();
            EXPECT_FALSE(H().GetEngine().GetSettings().HasKey("showratedare"));
        }
        ASSERT_FALSE(H().IsActive("Canvas/CardView"));
    }
}

// The colour table's lights are soft glows: on the gold rate-us card, the
// custom card and a pack whose light is pure red, no pixel of either light
// shows a pure primary (one channel full, another near nothing).
TEST_F(CardView, ItsLightsGlowWithoutAPurePrimary) {
    GameSetup setup;
    // Pack 4 has to be part of the game for its card to be dealt with below.
    setup.packs = {0, 4};
    Open(setup);
    for (int mode : {-1, -2, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        if (driver->NewRoundShown()) CloseNewRound();
        if (mode == -2) Session().CustomList = {{4, "a card we wrote", "English", 1}};
        TapDeck(DeckCard(mode, 0));
        ASSERT_TRUE(driver->WaitCardOpen());
        engine::Bitmap picture;
        // Besides saving the file this fills the picture whose pixels are read next.
        ASSERT_TRUE(testshots::SaveAndCheck(
            H(), testshots::Folder("cards") / ("lights" + std::to_string(mode) + ".png"), picture));
        for (const char* light :
             {"Canvas/CardView/CardChallenge/CardUp/RedLight", "Canvas/CardView/TitleCard/Light"}) {
            const auto quad = H().Find(light)->GetTransform().WorldQuad();
            int spread = 0;
            // The light's rectangle is cut to the picture, since a glow may reach past its edge
            // and At must not be asked for pixels outside.
            for (int y = std::max(0, int(quad.corner[0].y));
                 y < std::min(picture.height, int(quad.corner[2].y)); ++y) {
                for (int x = std::max(0, int(quad.corner[0].x));
                     x < std::min(picture.width, int(quad.corner[2].x)); ++x) {
                    const uint8_t* p = picture.At(x, y);
                    // Keeps the widest gap between the strongest and weakest colour channel of one
                    // pixel. A pixel of 255, 40, 30 gives 225 and fails; 255, 120, 90 gives 165
                    // and passes. The fourth byte is left out.
                    spread = std::max(spread, std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
                }
            }
            EXPECT_LT(spread, 200) << light << ": a pure primary at full strength";
        }
        CloseCard();
    }
}

TEST_F(CardView, TapsOfOneSlowFrameCloseTheCardOnce) {
    Open();
    TapDeck(DeckCard(0, 0));
    ASSERT_TRUE(driver->WaitCardOpen());
    auto& input = H().GetEngine().GetInput();
    // Queued on the input directly, so that all three taps fall into the one frame stepped below;
    // H().Tap would run a frame for each.
    input.TapObject(*H().Find(kCard));
    input.TapObject(*H().Find("Canvas/CardView/TitleCard"));
    input.TapObject(*H().Find(std::string(kFace) + "/Likes/LikeButton"));
    H().Step();
    // One close moves the progress from 1 to 2. The like tapped after it in the same frame must
    // send nothing.
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
    EXPECT_EQ(StatementPosts(), 0u);
}

TEST_F(CardView, ALongStatementIsShortenedOnTheFaceAndABrokenCardDropsOnlyItself) {
    // Ten cards of 100,000 characters (two-byte ones, so a cut could split
    // one) and one whose text is not UTF-8: the round plays the ten.
    std::vector<TamskChallenge> cards = MakeCards(0, 1, 11);
    for (auto& card : cards) {
        card.question = "Card " + std::to_string(card.id) + ":";
        // Each pass adds a space and a two-byte letter, so 50,000 passes make 100,000 characters
        // in 150,000 bytes.
        for (int i = 0; i < 50'000; ++i) card.question += " \xC3\xA9";
    }
    cards[4].question = "BROKEN";
    const int brokenId = cards[4].id;
    std::string body = CardsJson(cards);
    // The bad bytes go in after the JSON is built, so CardsJson never handles them. C3 announces a
    // second byte that "(" cannot be, and FF occurs nowhere in UTF-8.
    body.replace(body.find("BROKEN"), 6, "caf\xC3(\xFF");
    // Set before Open, because loading the game is what asks for the cards.
    AnswerContentWith([body](const engine::HttpRequest&) { return Ok(body); });
    Open();

    EXPECT_FALSE(driver->NoticeShown()) << "one broken card cost the whole round";
    ASSERT_EQ(Session().ChallengeList.size(), 10u);
    for (const auto& card : Session().ChallengeList) EXPECT_NE(card.id, brokenId);

    TapDeckCard(0);
    WaitOpen();
    const std::string face = Statement();
    const std::string& full = Session().currentChallenge.question;
    // The session keeps the full text; the shortening applies to the face alone.
    ASSERT_GT(base::CountUtf8Characters(full), 240u);
    // The limit includes the ellipsis: 239 characters of the statement and one for the mark.
    EXPECT_EQ(base::CountUtf8Characters(face), 240u);
    EXPECT_TRUE(base::IsValidUtf8(face)) << "a character was cut";
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_TRUE(face.ends_with(ellipsis)) << face;
    // The ellipsis is one character but three bytes, so its byte size is taken off before the rest
    // is compared with the start of the full text.
    EXPECT_TRUE(full.starts_with(face.substr(0, face.size() - ellipsis.size())));
}

TEST_F(CardView, WithoutAStorePageTheRateButtonOnlySaysWhy) {
    // The default setup names no store page.
    Open();
    TapDeck(DeckCard(-1, 0));
    ASSERT_TRUE(driver->WaitCardOpen());
    ASSERT_TRUE(H().Tap(std::string(kFace) + "/RateButton"));
    EXPECT_TRUE(H().LogContains("store page"));
    // Nothing is stored and the card stays open, so it still has to be closed by a tap, which
    // counts as usual.
    EXPECT_FALSE(H().GetEngine().GetSettings().HasKey("showratedare"));
    EXPECT_TRUE(H().IsActive("Canvas/CardView"));
    CloseCard();
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
}

}  // namespace
