// Screenshots of the game's screens in both languages and at every window
// shape we fit (phones, a phone browser, landscape windows), saved into the
// build folder (screenshots/game/) for people to look at; each is checked
// not to be blank and to keep every drawn part inside the window.
#include <gtest/gtest.h>

#include "app/data/TableRules.h"
#include "engine/platform/Settings.h"

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "app/ScreenShapes.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/render/Bitmap.h"

namespace {

struct ScreenCase {
    const char* language;
    engine::Vec2 size;
    bool sweepOnly = false;  // shot only when the whole sweep is asked for
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.language << " at " << c.size.x << " x " << c.size.y;
}

class GameScreens : public GameFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        if (GetParam().sweepOnly && !testshots::SweepWanted())
            GTEST_SKIP() << "shot by scripts/look-sweep.sh";
        GameFixture::SetUp();
    }

    std::filesystem::path Folder() const {
        const auto& c = GetParam();
        return testshots::Folder(std::filesystem::path("game") /
                                 (std::string(c.language) + "-" + std::to_string(static_cast<int>(c.size.x)) +
                                  "x" + std::to_string(static_cast<int>(c.size.y))));
    }

    void Shoot(const std::string& name) {
        ASSERT_TRUE(
            testshots::SaveAndCheck(H(), Folder() / (name + ".png"), testshots::ShotCheck::Colours(20)));
        screenshapes::ExpectInsideWindow(*H().Find("Canvas"), GetParam().size, name);
    }
};

const std::string kLongStatement =
    "Everyone who has ever sent a message to the wrong person, laughed at a funeral, pretended to know a "
    "song "
    "at a concert, or forgotten the name of someone they were talking to drinks, and then tells the group "
    "the "
    "worst one of them all, slowly.";

TEST_P(GameScreens, EveryScreenOfAGame) {
    ASSERT_EQ(kLongStatement.size(), 240u);
    GameSetup setup;
    setup.language = GetParam().language;
    setup.screen = GetParam().size;
    setup.packs = {0, 2, 3};
    // A name as long as the field takes in a row, and one with emoji.
    setup.players = {"Ann", "Marie-Christine de la Fontaine", "Zoé \U0001F389\U0001F600\U0001F37A", "Bob"};
    auto cards = MakeCards(0, 1, 6);
    cards[1].question = "Drink if you have never been on a plane.";
    cards[2].question = kLongStatement;
    for (auto& c : cards) c.mode = 0;
    auto more = MakeCards(2, 20, 6);
    cards.insert(cards.end(), more.begin(), more.end());
    AnswerContentWith([&](const engine::HttpRequest&) { return Ok(CardsJson(cards)); });
    Start(setup);
    LoadGame();
    driver->Wait(0.3);  // the panel has grown into place
    ASSERT_NO_FATAL_FAILURE(Shoot("new-round"));
    CloseNewRound();
    ASSERT_NO_FATAL_FAILURE(Shoot("table"));
    // The first search of a round starts at the second card: the short one.
    TapDeckCard(0);
    WaitOpen();
    ASSERT_NO_FATAL_FAILURE(Shoot("card-short"));
    CloseCard();
    TapDeckCard(0);
    WaitOpen();
    ASSERT_NO_FATAL_FAILURE(Shoot("card-long"));
    CloseCard();

    // On to the last round: this round's last card ends it.
    Session().round = 4;
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1, 0);
    ASSERT_EQ(Session().round, 5);
    CloseNewRound();
    PlayCards(1, 0);
    ASSERT_TRUE(driver->DashboardShown());
    driver->Wait(0.3);
    ASSERT_NO_FATAL_FAILURE(Shoot("dashboard-tips"));
    ASSERT_TRUE(driver->TapTipsAway());
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->TapRow(3));
    ASSERT_NO_FATAL_FAILURE(Shoot("dashboard-marked"));
    ASSERT_TRUE(driver->Submit());
    // The round's last card: its dashboard ends the game.
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1, 0);
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->TapRow(2));  // the long name joins the first page
    ASSERT_TRUE(driver->Submit());
    ASSERT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 2));
    driver->Wait(0.3);
    ASSERT_NO_FATAL_FAILURE(Shoot("ranking"));
}

// The notice's texts: too few cards, and a server out of reach with its
// retry button (on a new device, which keeps no cards yet).
TEST_P(GameScreens, NoContentNotice) {
    engine::HttpResult unreachable;
    unreachable.transportError = "Could not connect to server";
    for (const auto& [name, answer] :
         {std::pair{"no-content", Ok("[]")}, std::pair{"no-content-needs-connection", unreachable}}) {
        SCOPED_TRACE(name);
        GameSetup setup;
        setup.language = GetParam().language;
        setup.screen = GetParam().size;
        AnswerContentWith([answer](const engine::HttpRequest&) { return answer; });
        Start(setup);
        LoadGame();
        ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
        driver->Wait(0.3);
        ASSERT_TRUE(driver->NoticeShown());
        EXPECT_FALSE(H().IsActive("Canvas/safearea/RoundTitle")) << "a second title over the notice";
        ASSERT_NO_FATAL_FAILURE(Shoot(name));
        harness.reset();
        driver.reset();
    }
}

// A round dealt from the cards kept from an earlier game: its opening marks it.
TEST_P(GameScreens, OfflineNewRound) {
    GameSetup setup;
    setup.language = GetParam().language;
    setup.screen = GetParam().size;
    auto answer = std::make_shared<engine::HttpResult>(Ok(CardsJson(MakeCards(0, 1, 10))));
    AnswerContentWith([answer](const engine::HttpRequest&) { return std::optional(*answer); });
    Start(setup);
    LoadGame();
    answer->transportError = "Could not connect to server";
    LoadGame();
    driver->Wait(0.3);
    ASSERT_TRUE(H().IsActive("Canvas/NewRound/Panel/OfflineMark"));
    EXPECT_FALSE(screenshapes::Overlap(*H().Find("Canvas/NewRound/Panel/OfflineMark"),
                                       *H().Find("Canvas/NewRound/Panel/RoundCaption")))
        << "the offline mark lies over the round's caption";
    ASSERT_NO_FATAL_FAILURE(Shoot("new-round-offline"));
}

// The table naming whose turn it is, a long name's turn included.
TEST_P(GameScreens, TableWithTheTurn) {
    GameSetup setup;
    setup.language = GetParam().language;
    setup.screen = GetParam().size;
    setup.players = {"Marie-Christine de la Fontaine", "Bob"};
    Start(setup);
    H().GetEngine().GetSettings().SetInt(table_rules::kTurnOrderKey, 1);
    LoadGame();
    CloseNewRound();
    H().Step();
    ASSERT_TRUE(H().IsActive("Canvas/TurnLabel"));
    EXPECT_FALSE(
        screenshapes::Overlap(*H().Find("Canvas/TurnLabel"), *H().Find("Canvas/safearea/RoundTitle")))
        << "the turn label lies over the round's title";
    ASSERT_NO_FATAL_FAILURE(Shoot("table-turn"));
}

std::vector<ScreenCase> Cases() {
    std::vector<ScreenCase> cases;
    for (const auto& shape : screenshapes::All()) cases.push_back({"English", shape.size});
    cases.push_back({"English", {2379, 1071}, true});  // the phone browser turned
    // French texts run longest: the smallest portrait and landscape shapes.
    for (engine::Vec2 size :
         {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{960, 540}, engine::Vec2{1280, 720}})
        cases.push_back({"French", size});
    cases.push_back({"French", {1071, 2379}, true});
    cases.push_back({"French", {2379, 1071}, true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Looks, GameScreens, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.language) + screenshapes::Name(info.param.size);
});

}  // namespace
