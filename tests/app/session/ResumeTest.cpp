// An interrupted game picked up again after the program starts anew on the
// same data folder: where the main menu offers it, what comes back (round,
// deck, place in the round, points, the dashboard's marks) and what ends it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/data/SavedGame.h"
#include "app/data/TableRules.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"

namespace {

constexpr const char* kResume = "Canvas/safearea/resume_btn";
constexpr const char* kWarningOk = "Canvas/Warning/Background/ok_btn";

class Resume : public GameFixture {
protected:
    // A group and packs stored as the roster and pack screens leave them,
    // then a game up to the table of round `round`.
    void PlayInto(int round) {
        // A new device each time: the program before it ends first.
        driver.reset();
        harness.reset();
        Start();
        GameData::SavePlayers();
        GameData::SavePackSelected();
        LoadGame();
        PlayUpToRound(round);
        CloseNewRound();
    }
    // Starts the program again and opens the main menu.
    void RestartOnMainMenu() {
        Restart();
        OpenMainMenu();
    }
    // The menu, with the day's first warning (once a day) tapped away.
    void OpenMainMenu() {
        ASSERT_TRUE(H().LoadScene("MainMenu"));
        H().Step();
        if (H().IsActive(kWarningOk)) {
            ASSERT_TRUE(H().Tap(kWarningOk));
        }
    }
    void TapResume() {
        auto tapped = H().Tap(kResume);
        ASSERT_TRUE(tapped) << tapped.ErrorText();
        ASSERT_TRUE(H().WaitUntil([&] { return driver->Game() != nullptr; }, 2));
        H().Step();
    }
    size_t ContentFetches() const {
        size_t n = 0;
        for (const auto& r : http->posted) n += IsContentFetch(r);
        return n;
    }
    std::vector<int> Points() const {
        std::vector<int> points;
        for (const auto& p : GameData::PlayersList()) points.push_back(p->point);
        return points;
    }
    std::string Texts(const char* term) { return H().GetEngine().GetLocalization().Text(term); }
};

TEST_F(Resume, AfterARestartMidRoundTheRoundGoesOnWithItsDeckAndPlace) {
    PlayInto(2);
    const auto played = PlayCards(2);
    const auto deck = Session().ChallengeList;
    const auto fetches = ContentFetches();

    RestartOnMainMenu();
    const int gamesToday = H().GetEngine().GetSettings().GetInt("todaygamecount", 0);
    ASSERT_TRUE(H().IsActive(kResume));
    EXPECT_EQ(TextAt(std::string(kResume) + "/Label"), Texts("MainMenu/resume"));
    EXPECT_TRUE(H().IsActive("Canvas/safearea/gamestart_btn"));
    TapResume();

    // The table of round 2 at its third card, without an opening or a fetch.
    EXPECT_FALSE(driver->NewRoundShown());
    EXPECT_NE(TextAt("Canvas/safearea/RoundTitle").find(Texts("Gameplay/Round2")), std::string::npos);
    EXPECT_EQ(Session().ChallengeList, deck);
    EXPECT_EQ(ContentFetches(), fetches);
    EXPECT_EQ(H().GetEngine().GetSettings().GetInt("todaygamecount", 0), gamesToday) << "the same game";
    TapDeckCard();
    WaitOpen();
    EXPECT_EQ(Progress(), "3/4");
    const std::string third = Statement();
    EXPECT_NE(third, played[0]);
    EXPECT_NE(third, played[1]);
    CloseCard();
    PlayCards(1);
    ASSERT_TRUE(H().WaitUntil([&] { return driver->NewRoundShown(); }, 5));
    EXPECT_EQ(Session().round, 3);
}

TEST_F(Resume, ADashboardLeftOpenComesBackWithItsMarksAndTheFinishedGameIsNotOfferedAgain) {
    PlayInto(5);
    // Card 1: Ann and Bob did it. Card 2: Cleo is marked when the tab dies.
    TapDeckCard();
    WaitOpen();
    CloseCard();
    ASSERT_TRUE(driver->TapTipsAway());
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->TapRow(2));
    ASSERT_TRUE(driver->Submit());
    H().Step();
    TapDeckCard();
    WaitOpen();
    const std::string second = Statement();
    CloseCard();
    ASSERT_TRUE(driver->TapRow(3));

    RestartOnMainMenu();
    TapResume();
    ASSERT_TRUE(driver->DashboardShown());
    EXPECT_EQ(TextAt("Canvas/Round5PlayerPanel/Card/Statement"), second) << "headed by the card it answers";
    EXPECT_EQ(driver->SubmitLabel(), Texts("Gameplay/next"));
    EXPECT_EQ(Points(), (std::vector<int>{1, 1, 0}));
    ASSERT_TRUE(driver->Submit());
    H().Step();
    EXPECT_EQ(Points(), (std::vector<int>{1, 1, 1}));
    for (int card = 3; card <= 8; ++card) {
        TapDeckCard();
        WaitOpen();
        EXPECT_EQ(Progress(), std::to_string(card) + "/8");
        CloseCard();
        ASSERT_TRUE(driver->Submit());
        H().Step();
    }
    ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    // Past the ranking's first page the game is over for good.
    ASSERT_TRUE(driver->NextRankingPage());
    RestartOnMainMenu();
    EXPECT_FALSE(H().IsActive(kResume));
}

// Round 5's table after a confirmation, and the ranking's first page after
// the last one, both offer to take it back; a restart there keeps the offer.
TEST_F(Resume, TheUndoOfTheLastConfirmationOutlivesARestart) {
    constexpr const char* kTableUndo = "Canvas/UndoAnswer";
    constexpr const char* kRankingUndo = "Canvas/safearea/UndoAnswer";
    PlayInto(5);
    auto answer = [&](const std::vector<int>& rows) {
        TapDeckCard();
        WaitOpen();
        const std::string statement = Statement();
        CloseCard();
        EXPECT_TRUE(driver->TapTipsAway());
        for (int row : rows) EXPECT_TRUE(driver->TapRow(row));
        EXPECT_TRUE(driver->Submit());
        H().Step();
        return statement;
    };
    const std::string first = answer({1, 3});
    RestartOnMainMenu();
    TapResume();
    ASSERT_TRUE(H().IsActive(kTableUndo)) << "the table's offer is kept";
    EXPECT_EQ(Points(), (std::vector<int>{1, 0, 1}));
    ASSERT_TRUE(H().Tap(kTableUndo));
    ASSERT_TRUE(H().WaitUntil([&] { return driver->DashboardShown(); }, 2));
    EXPECT_EQ(TextAt("Canvas/Round5PlayerPanel/Card/Statement"), first);
    EXPECT_EQ(Points(), (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(driver->TapRow(3));  // Cleo no more
    ASSERT_TRUE(driver->Submit());
    H().Step();
    EXPECT_EQ(Points(), (std::vector<int>{1, 0, 0}));

    std::string last;
    for (int card = 2; card <= 8; ++card) last = answer(card == 8 ? std::vector<int>{2} : std::vector<int>{});
    ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    const auto ranking = driver->RankingRows();
    // Restarted on the ranking's first page: the menu offers it again, with its undo.
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart ? "after the undo" : "the first restart");
        RestartOnMainMenu();
        ASSERT_TRUE(H().IsActive(kResume));
        ASSERT_TRUE(H().Tap(kResume));
        ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 2));
        EXPECT_EQ(driver->RankingRows(), ranking);
        EXPECT_EQ(Points(), (std::vector<int>{1, 1, 0}));
        ASSERT_TRUE(H().IsActive(kRankingUndo));
        if (restart) break;
        ASSERT_TRUE(H().Tap(kRankingUndo));
        ASSERT_TRUE(H().WaitUntil([&] { return driver->DashboardShown(); }, 2));
        EXPECT_EQ(TextAt("Canvas/Round5PlayerPanel/Card/Statement"), last);
        EXPECT_EQ(Points(), (std::vector<int>{1, 0, 0}));
        ASSERT_TRUE(driver->Submit());  // Bob stays marked
        ASSERT_TRUE(H().WaitUntil([&] { return driver->RankingShown(); }, 5));
    }
    // Paged on, the offer is gone, and a restart offers the game no more.
    ASSERT_TRUE(driver->NextRankingPage());
    EXPECT_FALSE(H().IsActive(kRankingUndo));
    RestartOnMainMenu();
    EXPECT_FALSE(H().IsActive(kResume));
}

// The pack screen that sets the age is not on the way to a resumed game:
// the rounds after a restart ask for the cards of the game's own age.
TEST_F(Resume, TheRoundsAfterARestartAskForTheCardsOfTheGamesAge) {
    Start();
    GameData::SetAdultIsOn(true);
    GameData::SavePlayers();
    GameData::SavePackSelected();
    LoadGame();
    CloseNewRound();
    PlayCards(2);
    auto lastFetch = [&] {
        std::string statement;
        for (const auto& r : http->posted)
            if (IsContentFetch(r)) statement = StatementOf(r);
        return statement;
    };
    const std::string first = lastFetch();
    ASSERT_FALSE(first.empty());

    RestartOnMainMenu();
    TapResume();
    PlayCards(1);
    ASSERT_TRUE(H().WaitUntil([&] { return driver->NewRoundShown(); }, 5));
    // A day's first game deals its rounds 1 and 2 from the same cards.
    EXPECT_EQ(lastFetch(), first);
}

// A game kept by a build that kept neither undo nor the age still resumes.
TEST_F(Resume, AKeptGameWrittenBeforeTheUndoWasKeptResumes) {
    PlayInto(2);
    PlayCards(1);
    auto& files = H().GetEngine().GetFiles();
    const auto read = files.ReadText(SavedGame::kFileName);
    ASSERT_TRUE(read);
    auto older = nlohmann::json::parse(read.Value());
    for (const char* member : {"undoMarks", "ended", "adult"}) {
        ASSERT_TRUE(older.contains(member)) << member;
        older.erase(member);
    }
    ASSERT_TRUE(files.WriteText(SavedGame::kFileName, older.dump()));
    RestartOnMainMenu();
    ASSERT_TRUE(H().IsActive(kResume));
    TapResume();
    TapDeckCard();
    WaitOpen();
    EXPECT_EQ(Progress(), "2/4");
}

TEST_F(Resume, NotOfferedForAGameLeftOfAnotherDayOrOfAnotherRoster) {
    struct Case {
        const char* name;
        std::function<void(engine::Harness&)> after;
        bool offered;
    };
    const Case cases[] = {
        {"a game interrupted today", [](engine::Harness&) {}, true},
        {"a game left by the back button",
         [](engine::Harness& h) {
             ASSERT_TRUE(h.Tap("Canvas/safearea/back_btn"));
             ASSERT_TRUE(h.Tap("Persistent/Alert/Positive"));
             h.Step();
         },
         false},
        {"a game of yesterday",
         [](engine::Harness&) {
             const auto tomorrow = std::chrono::system_clock::now() + std::chrono::hours(24);
             GameData::SetClock([tomorrow] { return tomorrow; });
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::SetClock(nullptr);
        PlayInto(1);
        PlayCards(1);
        c.after(H());
        // The store starts empty after the restart; the day stays the case's.
        const auto clock = GameData::CurrentTime();
        Restart();
        GameData::SetClock([clock] { return clock; });
        OpenMainMenu();
        EXPECT_EQ(H().IsActive(kResume), c.offered);
        if (c.offered) {
            // A roster that changed since is another group's game.
            ASSERT_TRUE(
                H().Tap("Canvas/safearea/players_container/Scroll View/Viewport/Content/Player1/"
                        "DeleteButton"));
            H().Step();
            EXPECT_FALSE(H().IsActive(kResume));
        }
    }
    GameData::SetClock(nullptr);
}

TEST_F(Resume, AKeptGameThatCannotBeReadIsSetAsideAndNotOffered) {
    PlayInto(1);
    PlayCards(1);
    const auto read = H().GetEngine().GetFiles().ReadText(SavedGame::kFileName);
    ASSERT_TRUE(read);
    const std::string text = read.Value();
    // Torn mid-write by another program, or a round the game does not have.
    for (const std::string& bad : {text.substr(0, text.size() / 2),
                                   std::string(R"({"round":9,"packs":[0],"names":[],"points":[]})")}) {
        ASSERT_TRUE(H().GetEngine().GetFiles().WriteText(SavedGame::kFileName, bad));
        RestartOnMainMenu();
        EXPECT_FALSE(H().IsActive(kResume));
        EXPECT_FALSE(H().GetEngine().GetFiles().Exists(SavedGame::kFileName));
        EXPECT_TRUE(H().GetEngine().GetFiles().Exists(std::string(SavedGame::kFileName) + ".bad"));
    }
}

}  // namespace

namespace {

constexpr const char* kTurn = "Canvas/TurnLabel";
constexpr const char* kTurnText = "Canvas/TurnLabel/Label";

class TurnOrder : public Resume {
protected:
    // A group of three, Bob sitting the drinks out, at round 1's table.
    void StartWith(bool turnOrder) {
        driver.reset();
        harness.reset();
        Start();
        if (turnOrder) H().GetEngine().GetSettings().SetInt(table_rules::kTurnOrderKey, 1);
        GameData::PlayersList()[1]->notDrinking = true;
        GameData::SavePlayers();
        GameData::SavePackSelected();
        LoadGame();
        CloseNewRound();
        H().Step();
    }
    void Skip() {
        TapDeckCard();
        WaitOpen();
        ASSERT_TRUE(H().Tap("Canvas/CardView/Aside/SkipButton"));
        ASSERT_TRUE(H().WaitUntil([&] { return !H().IsActive("Canvas/CardView"); }, 2));
    }
};

TEST_F(TurnOrder, ATableThatNeverAskedForItShowsNoTurn) {
    StartWith(false);
    EXPECT_FALSE(H().IsActive(kTurn));
    PlayCards(1);
    EXPECT_FALSE(H().IsActive(kTurn));
}

// Every card closed passes the turn on, a skipped one too and a player who
// does not drink as well; the turn comes back with a resumed game.
TEST_F(TurnOrder, EachClosedCardPassesTheTurnAndAResumeKeepsIt) {
    StartWith(true);
    ASSERT_TRUE(H().IsActive(kTurn));
    EXPECT_EQ(TextAt(kTurnText), "Ann picks");
    PlayCards(1);
    EXPECT_EQ(TextAt(kTurnText), "Bob picks");
    Skip();
    EXPECT_EQ(TextAt(kTurnText), "Cleo picks");

    RestartOnMainMenu();
    TapResume();
    ASSERT_TRUE(H().IsActive(kTurn));
    EXPECT_EQ(TextAt(kTurnText), "Cleo picks");
    PlayCards(1);  // the round's last card: the next round's opening covers the table
    ASSERT_TRUE(H().WaitUntil([&] { return driver->NewRoundShown(); }, 5));
    EXPECT_FALSE(H().IsActive(kTurn));
    CloseNewRound();
    H().Step();
    EXPECT_TRUE(H().IsActive(kTurn));
    EXPECT_EQ(TextAt(kTurnText), "Ann picks") << "the turn wraps round the roster";
}

TEST_F(TurnOrder, TheTurnIsSaidInFrench) {
    driver.reset();
    harness.reset();
    GameSetup setup;
    setup.language = "French";
    Start(setup);
    H().GetEngine().GetSettings().SetInt(table_rules::kTurnOrderKey, 1);
    LoadGame();
    CloseNewRound();
    EXPECT_EQ(TextAt(kTurnText), "Ann choisit");
}

}  // namespace
