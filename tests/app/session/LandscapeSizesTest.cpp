// Every screen of a game in a landscape window keeps a phone's sizes: its
// smallest type at least 18 units and its targets at least 80 units (or, for
// the few the phone draws smaller, their phone size), a unit being the
// window's short side over 540 as on a portrait phone. The screens lay
// their parts out in columns side by side there instead of shrinking the
// phone's column to a third of the window's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/ScreenShapes.h"
#include "app/data/TableRules.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

class LandscapeGame : public GameFixture, public ::testing::WithParamInterface<engine::Vec2> {
protected:
    void ExpectPhoneSizes(const std::string& screen, const std::string& root) {
        SCOPED_TRACE(screen + " at " + screenshapes::Name(GetParam()));
        const engine::Object* part = H().Find(root);
        ASSERT_NE(part, nullptr) << root;
        const engine::Vec2 window = GetParam();
        screenshapes::ExpectPhoneSizes(*part, H().GetEngine().GetScreen().CanvasScale(), window);
        screenshapes::ExpectInsideWindow(*H().Find("Canvas"), window, screen);
    }
    // The top bar stays over every covering screen (its back button): nothing
    // of it but the back button may be drawn over what is read there.
    void ExpectTopBarClearOf(const std::string& read) {
        ASSERT_TRUE(H().IsActive(read)) << read;
        const auto under = H().Find(read)->GetTransform().WorldQuad();
        for (const char* part : {"Canvas/safearea/RoundTitle", "Canvas/TurnLabel"}) {
            if (!H().IsActive(part)) continue;
            const auto q = H().Find(part)->GetTransform().WorldQuad();
            const bool apart = q.corner[2].x <= under.corner[0].x || q.corner[0].x >= under.corner[2].x ||
                               q.corner[2].y <= under.corner[0].y || q.corner[0].y >= under.corner[2].y;
            EXPECT_TRUE(apart) << part << " drawn over " << read;
        }
    }
};

TEST_P(LandscapeGame, EveryScreenKeepsAPhonesSizes) {
    GameSetup setup;
    setup.screen = GetParam();
    setup.language = "French";  // its texts run longest
    setup.players = {"Ann", "Marie-Christine de la Fontaine", "Zo\u00E9 \U0001F389\U0001F600", "Bob"};
    auto cards = MakeCards(0, 1, 8);
    // The first search of a round starts at the second card: the longest statement a card takes.
    cards[1].question =
        "Everyone who has ever sent a message to the wrong person, laughed at a funeral, pretended to know "
        "a song at a concert, or forgotten the name of someone they were talking to drinks, and then tells "
        "the group the worst one of them all, slowly.";
    AnswerContentWith([&](const engine::HttpRequest&) { return Ok(CardsJson(cards)); });
    Start(setup);
    H().GetEngine().GetSettings().SetInt(table_rules::kTurnOrderKey, 1);  // the table names whose turn it is
    LoadGame();
    driver->Wait(0.3);
    ExpectPhoneSizes("new-round screen", "Canvas/NewRound");
    CloseNewRound();
    ASSERT_TRUE(H().IsActive("Canvas/TurnLabel"));
    ExpectPhoneSizes("table", "Canvas");
    // The leave dialog over the table, answered with its safe choice.
    ASSERT_TRUE(H().Tap("Canvas/safearea/back_btn"));
    H().Step();
    ExpectPhoneSizes("leave dialog", "Persistent/Alert");
    ASSERT_TRUE(H().Tap("Persistent/Alert/Negative"));
    H().Step();
    TapDeckCard(0);
    WaitOpen();
    ExpectPhoneSizes("card view with a long statement", "Canvas/CardView");
    ExpectTopBarClearOf("Canvas/CardView/CardChallenge");
    CloseCard();

    Session().round = 4;
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1, 0);
    CloseNewRound();
    PlayCards(1, 0);
    ASSERT_TRUE(driver->DashboardShown());
    driver->Wait(0.3);
    ExpectPhoneSizes("dashboard with its tips", "Canvas/Round5PlayerPanel");
    ExpectTopBarClearOf("Canvas/Round5PlayerPanel/1st_tips_obj/Bubble");
    ASSERT_TRUE(driver->TapTipsAway());
    ExpectPhoneSizes("dashboard", "Canvas/Round5PlayerPanel");
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->Submit());
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1, 0);
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->Submit());
    ASSERT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 2));
    driver->Wait(0.3);
    ExpectPhoneSizes("ranking", "Canvas");
}

// Shown on a phone, then the window turned to landscape and back: the
// notice is drawn at a phone's size while turned, and back on the phone
// every part of it is where it was.
TEST_P(LandscapeGame, TheNoContentNoticeKeepsAPhonesSizesAndTurnsBack) {
    engine::HttpResult unreachable;
    unreachable.transportError = "Could not connect to server";
    GameSetup setup;
    setup.screen = {540, 960};
    setup.language = "French";
    AnswerContentWith([unreachable](const engine::HttpRequest&) { return unreachable; });
    Start(setup);
    LoadGame();
    ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
    driver->Wait(0.3);
    ASSERT_TRUE(driver->NoticeShown());
    ASSERT_TRUE(H().IsActive("Canvas/NoContent/Panel/Retry")) << "the tallest notice: with its retry";
    const auto corners = [&] {
        std::vector<engine::Vec2> all;
        const engine::Object* panel = H().Find("Canvas/NoContent/Panel");
        for (size_t i = 0; i < panel->ChildCount(); ++i)
            for (const auto& corner : panel->Child(i)->GetTransform().WorldQuad().corner)
                all.push_back(corner);
        return all;
    };
    const auto onThePhone = corners();

    H().GetEngine().GetScreen().SetSize(GetParam());
    H().Step(2);
    ExpectPhoneSizes("no-content notice", "Canvas/NoContent");

    H().GetEngine().GetScreen().SetSize({540, 960});
    H().Step(2);
    const auto back = corners();
    ASSERT_EQ(back.size(), onThePhone.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(back[i].x, onThePhone[i].x, 0.5f) << "corner " << i;
        EXPECT_NEAR(back[i].y, onThePhone[i].y, 0.5f) << "corner " << i;
    }
}

// A desktop window, a small one, and the phone browser turned (915 x 412 at 2.6).
INSTANTIATE_TEST_SUITE_P(Shapes, LandscapeGame,
                         ::testing::Values(engine::Vec2{1280, 720}, engine::Vec2{960, 540},
                                           engine::Vec2{2379, 1071}),
                         [](const auto& info) { return screenshapes::Name(info.param); });

}  // namespace
