// One game through its rounds on a scripted content server: the opening
// screens, the table, the card view's progress and the round tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "common/Screenshots.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Text.h"

namespace {

// Plays games on the real layouts against the scripted content server and compares what the
// players would see with the session's own state and the localized texts. One test walks rounds 1
// to 4 card by card, one jumps straight to round 5 to look at its dashboard, and one follows the
// keep-awake flag across scene changes. In each, Start builds the harness, LoadGame opens the game
// scene, and CloseNewRound has to come before a deck card is tapped, since the opening lies over
// the table.
class GameFlow : public GameFixture {};

TEST_F(GameFlow, RoundsOneToFourShowTheirOpeningAndCountTheirCards) {
    Start();
    LoadGame();
    auto& texts = H().GetEngine().GetLocalization();
    // Cards per round, indexed by round - 1: round 2 plays counts[1] = 4 cards, so its progress
    // runs from 1/4 to 4/4.
    const int counts[] = {3, 4, 5, 5};
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string n = std::to_string(round);
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/RoundText"), texts.Text("Gameplay/Round" + n));
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/SipNumberText"), texts.Text("Gameplay/DrinkNumber Info" + n));
        // The number shows large, once; the drink icon holds the sips.
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/Number"), n);
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/RoundText").find(n), std::string::npos);
        EXPECT_TRUE(H().IsActive("Canvas/NewRound/Panel/DrinkIcon/SipCount"));
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/DrinkIcon/SipCount"), n) << "round n: n sips a card";
        EXPECT_NE(TextAt("Canvas/safearea/RoundTitle").find(texts.Text("Gameplay/Round" + n)),
                  std::string::npos);
        CloseNewRound();
        for (int card = 1; card <= counts[round - 1]; ++card) {
            TapDeckCard(0);
            WaitOpen();
            EXPECT_EQ(Progress(), std::to_string(card) + "/" + std::to_string(counts[round - 1]));
            CloseCard();
        }
        // Closing a round's last card brings up the next opening after a delay; the next pass
        // reads that panel at once, so it must be showing by then.
        ASSERT_TRUE(H().WaitUntil([&] { return H().IsActive("Canvas/NewRound"); }, 5));
    }
    // The fourth pass ends on the opening of round 5, which is not played here.
    EXPECT_EQ(Session().round, 5);
}

// The dashboard heads with the card it asks about (the start of a long one),
// and a list longer than the panel shows its scroll bar; a short one not.
TEST_F(GameFlow, TheDashboardHeadsWithItsCardAndShowsWhenItsListScrolls) {
    const std::string longCard =
        "Everyone who has ever sent a message to the wrong person, laughed at a funeral, pretended to "
        "know a song at a concert, or forgotten the name of someone they were talking to drinks.";
    for (int players : {3, 20}) {
        SCOPED_TRACE(std::to_string(players) + " players");
        GameSetup setup;
        setup.players.clear();
        for (int i = 1; i <= players; ++i) setup.players.push_back("Player " + std::to_string(i));
        auto cards = MakeCards(0, 1, 40);
        // Even indexes get the long statement and odd ones the short, so a few draws should meet
        // both.
        for (size_t i = 0; i < cards.size(); ++i)
            cards[i].question = i % 2 ? "Who has never been on a plane?" : longCard;
        AnswerContentWith([&](const engine::HttpRequest&) { return Ok(CardsJson(cards)); });
        Start(setup);
        LoadGame();
        // Skips ahead: with round 4's progress already at its maximum, the one card played below
        // ends the round.
        Session().round = 4;
        Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
        CloseNewRound();
        PlayCards(1);
        ASSERT_EQ(Session().round, 5);
        CloseNewRound();
        std::set<bool> seen;  // long cards and short ones
        // Which card comes up is the game's choice, so this plays up to four and stops once both
        // lengths were seen.
        for (int played = 0; played < 4 && seen.size() < 2; ++played) {
            PlayCards(1);
            ASSERT_TRUE(driver->DashboardShown());
            H().Step(2);
            const std::string card = Session().currentChallenge.question;
            const bool cut = card == longCard;
            seen.insert(cut);
            // The layout holds the lines as drawn, while TextAt gives the full statement even when
            // the drawing is cut short.
            const auto& laid = H().Find("Canvas/Round5PlayerPanel/Card/Statement")
                                   ->GetComponent<engine::Text>()
                                   ->CurrentLayout();
            std::string drawn;
            // Lines break at spaces, so joining them with one space gives back an uncut statement
            // exactly.
            for (const auto& line : laid.lines) drawn += (drawn.empty() ? "" : " ") + line.text;
            EXPECT_EQ(TextAt("Canvas/Round5PlayerPanel/Card/Statement"), card);
            EXPECT_TRUE(laid.fits);
            if (cut) {
                // The ellipsis takes three bytes in UTF-8; more than that must be there, or the
                // subtraction below would wrap or leave no statement text to compare.
                ASSERT_GT(drawn.size(), 3u);
                EXPECT_EQ(drawn.substr(drawn.size() - 3), "\u2026");
                // rfind from position 0 can match only at the start, so this checks that the drawn
                // text is a prefix of the statement.
                EXPECT_EQ(card.rfind(drawn.substr(0, drawn.size() - 3), 0), 0u) << drawn;
            } else {
                EXPECT_EQ(drawn, card);
            }
            EXPECT_EQ(H().IsActive("Canvas/Round5PlayerPanel/Card/Scrollbar"), players == 20);
            if (played == 0) {
                ASSERT_TRUE(testshots::SaveAndCheck(
                    H(),
                    testshots::Folder("game") / ("dashboard-" + std::to_string(players) + "-players.png")));
            }
            ASSERT_TRUE(driver->TapTipsAway());
            ASSERT_TRUE(driver->Submit());
        }
        EXPECT_EQ(seen.size(), 2u) << "a short card and a long one answered";
        // Ends this game so that the next roster size starts on a new harness.
        harness.reset();
        driver.reset();
    }
}

TEST_F(GameFlow, TheScreenIsKeptAwakeWhileTheGameSceneRunsAndOnlyThen) {
    Start();
    // Casting to a reference throws if the harness has another kind of system services, so the
    // test fails here and not on a null pointer later.
    auto& system = dynamic_cast<engine::RecordingSystemServices&>(H().GetEngine().GetSystem());
    ASSERT_TRUE(H().LoadScene("MainMenu"));
    EXPECT_FALSE(system.ScreenKeptAwake());
    LoadGame();
    EXPECT_TRUE(system.ScreenKeptAwake());
    CloseNewRound();
    EXPECT_TRUE(system.ScreenKeptAwake());
    ASSERT_TRUE(H().Tap("Canvas/safearea/back_btn"));
    ASSERT_TRUE(H().Tap("Persistent/Alert/Positive"));
    // Leaving is confirmed in the dialog; a frame then runs before the current scene is read.
    H().Step();
    EXPECT_EQ(H().GetEngine().GetScenes().CurrentName(), "MainMenu");
    EXPECT_FALSE(system.ScreenKeptAwake());
}

}  // namespace
