// One game through its rounds on a scripted content server: the opening
// screens, the table, the card view's progress and the round tables.
#include <gtest/gtest.h>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"

namespace {

class GameFlow : public GameFixture {};

TEST_F(GameFlow, RoundsOneToFourShowTheirOpeningAndCountTheirCards) {
    Start();
    LoadGame();
    auto& texts = H().GetEngine().GetLocalization();
    const int counts[] = {3, 4, 5, 5};
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string n = std::to_string(round);
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/RoundText"), texts.Text("Gameplay/Round" + n));
        EXPECT_EQ(TextAt("Canvas/NewRound/Panel/SipNumberText"), texts.Text("Gameplay/DrinkNumber Info" + n));
        CloseNewRound();
        for (int card = 1; card <= counts[round - 1]; ++card) {
            TapDeckCard(0);
            WaitOpen();
            EXPECT_EQ(Progress(), std::to_string(card) + "/" + std::to_string(counts[round - 1]));
            CloseCard();
        }
        ASSERT_TRUE(H().WaitUntil([&] { return H().IsActive("Canvas/NewRound"); }, 5));
    }
    EXPECT_EQ(Session().round, 5);
}

TEST_F(GameFlow, TheScreenIsKeptAwakeWhileTheGameSceneRunsAndOnlyThen) {
    Start();
    auto& system = dynamic_cast<engine::RecordingSystemServices&>(H().GetEngine().GetSystem());
    ASSERT_TRUE(H().LoadScene("MainMenu"));
    EXPECT_FALSE(system.ScreenKeptAwake());
    LoadGame();
    EXPECT_TRUE(system.ScreenKeptAwake());
    CloseNewRound();
    EXPECT_TRUE(system.ScreenKeptAwake());
    ASSERT_TRUE(H().Tap("Canvas/safearea/back_btn"));
    ASSERT_TRUE(H().Tap("Persistent/Alert/Positive"));
    H().Step();
    EXPECT_EQ(H().GetEngine().GetScenes().CurrentName(), "MainMenu");
    EXPECT_FALSE(system.ScreenKeptAwake());
}

}  // namespace
