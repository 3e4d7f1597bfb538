// Whole games against the real content server on a temporary database, played
// through the harness with real taps: every round's opening, the progress of
// each card, a like counted on the server, the round-5 dashboard, the ranking,
// the finished day, and the played-card memory across games.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/players/GameOverManager.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "engine/Engine.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"

namespace {

// The good counter of a card, as the server stored it.
std::optional<int> GoodOf(const std::filesystem::path& database, int id) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    std::optional<int> good;
    if (sqlite3_prepare_v2(db, "SELECT good FROM Quorbel WHERE id = ?1", -1, &statement, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_int(statement, 1, id);
        if (sqlite3_step(statement) == SQLITE_ROW) good = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return good;
}

// Cards of pack 0: perRound cards for each content round 1 to 4, with
// statements that name their round ("content round 3, card 7").
std::unique_ptr<ServerProcess> StartServer(int perRound, const std::vector<int>& rounds) {
    TempFolder catalogue("fendry-e2e-catalogue");
    const auto file = catalogue.Path() / "English.tsv";
    {
        std::ofstream out(file);
        out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
        for (int round : rounds) {
            for (int i = 1; i <= perRound; ++i) {
                out << round * 100 + i << "\t0\t" << round << "\tB\tB\t0\t2\tcontent round " << round
                    << ", card " << i << "\n";
            }
        }
    }
    ServerProcessOptions options;
    options.catalogueFiles = {file};
    auto started = ServerProcess::Start(std::move(options));
    EXPECT_TRUE(started) << started.ErrorText();
    return started ? std::move(started.Value()) : nullptr;
}

class GameEndToEnd : public GameFixture {
protected:
    void Play(ServerProcess& server, std::vector<std::string> players = {"Ann", "Ben", "Cleo"}) {
        GameSetup setup;
        setup.players = std::move(players);
        setup.host = "localhost:" + std::to_string(server.Port());
        setup.caFile = server.Certificate().certFile;
        Start(setup);
    }
    std::string Term(const std::string& term) { return H().GetEngine().GetLocalization().Text(term); }
    engine::Settings& Store() { return H().GetEngine().GetSettings(); }
    // Opens the card on the topmost deck card, checks its progress and returns its statement.
    std::string OpenCard(int number, int max, int mode = 0) {
        TapDeckCard(mode);
        WaitOpen();
        EXPECT_EQ(Progress(), std::to_string(number) + "/" + std::to_string(max));
        return Statement();
    }
};

TEST_F(GameEndToEnd, AWholeGameFromTheFirstOpeningToTheRanking) {
    auto server = StartServer(12, {1, 2, 3, 4});
    ASSERT_TRUE(server);
    Play(*server);
    LoadGame();
    const int counts[] = {3, 4, 5, 5, 8};
    const int contentRound[] = {2, 2, 3, 3, 4};  // the day's first game
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(driver->RoundTitle(), Term("Gameplay/Round" + std::to_string(round)));
        EXPECT_EQ(driver->SipText(), Term("Gameplay/DrinkNumber Info" + std::to_string(round)));
        CloseNewRound();
        ASSERT_FALSE(driver->NoticeShown());
        for (int card = 1; card <= counts[round - 1]; ++card) {
            // Round 4 deals the rate-us card: its first card is that one.
            const bool rateUs = round == 4 && card == 1;
            const auto statement = OpenCard(card, counts[round - 1], rateUs ? -1 : 0);
            if (rateUs) {
                EXPECT_EQ(statement.find("content round"), std::string::npos) << statement;
                CloseCard();
                continue;
            }
            EXPECT_EQ(statement.rfind("content round " + std::to_string(contentRound[round - 1]) + ",", 0),
                      0u)
                << statement;
            if (round == 1 && card == 1) {
                const int id = Session().currentChallenge.id;
                const auto before = GoodOf(server->DatabasePath(), id);
                ASSERT_TRUE(before);
                ASSERT_TRUE(driver->Like(true));
                EXPECT_TRUE(
                    driver->Until([&] { return GoodOf(server->DatabasePath(), id) == *before + 1; }, 10))
                    << "the like did not reach card " << id;
            } else {
                CloseCard();
            }
        }
    }

    // Round 5: Ann does five cards, Ben two, Cleo none.
    EXPECT_EQ(driver->RoundTitle(), Term("Gameplay/Round5"));
    EXPECT_EQ(driver->SipText(), Term("Gameplay/DrinkNumber Info5"));
    CloseNewRound();
    for (int card = 1; card <= 8; ++card) {
        SCOPED_TRACE("round 5, card " + std::to_string(card));
        OpenCard(card, 8);
        CloseCard();
        ASSERT_TRUE(driver->DashboardShown());
        if (card == 1) {
            EXPECT_TRUE(driver->TipShown(1));
            ASSERT_TRUE(H().Tap("Canvas/Round5PlayerPanel/1st_tips_obj"));
            EXPECT_FALSE(Store().HasKey("Round5TipsShown")) << "written before the second tip";
            ASSERT_TRUE(H().Tap("Canvas/Round5PlayerPanel/2nd_tips_obj"));
            EXPECT_EQ(Store().GetInt("Round5TipsShown"), 1);
        } else {
            EXPECT_FALSE(driver->TipShown(1));
        }
        ASSERT_EQ(driver->DashboardRows(), 3);
        EXPECT_EQ(driver->SubmitLabel(), Term("Gameplay/nobody"));
        if (card == 1) {
            ASSERT_TRUE(driver->TapRow(1));
            EXPECT_EQ(driver->SubmitLabel(), Term("Gameplay/next"));
            ASSERT_TRUE(driver->TapRow(2));
            ASSERT_TRUE(driver->TapRow(3));
            EXPECT_EQ(driver->SubmitLabel(), Term("Gameplay/everybody"));
            ASSERT_TRUE(driver->TapRow(3));
            EXPECT_EQ(driver->SubmitLabel(), Term("Gameplay/next"));
        } else {
            if (card <= 5) {
                ASSERT_TRUE(driver->TapRow(1));
            }
            if (card == 2) {
                ASSERT_TRUE(driver->TapRow(2));
            }
        }
        ASSERT_TRUE(driver->Submit());
        H().Step(2);
    }
    ASSERT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 2));
    EXPECT_TRUE(Store().HasKey(GameData::TodayKey()));
    EXPECT_EQ(Store().GetInt(GameData::TodayKey()), 1);

    // Pages go up from the smallest amount above nothing, then round to nothing.
    const std::vector<std::pair<int, std::string>> expected = {
        {GameOverManager::ConvertPointToSips(2), "Ben"},
        {GameOverManager::ConvertPointToSips(5), "Ann"},
        {0, "Cleo"},
        {GameOverManager::ConvertPointToSips(2), "Ben"}};
    for (const auto& [sips, name] : expected) {
        const auto amount = driver->RankingAmount();
        EXPECT_EQ(amount.rfind(std::to_string(sips), 0), 0u) << amount;
        EXPECT_EQ(driver->RankingRows(), std::vector<std::string>{name});
        ASSERT_TRUE(driver->NextRankingPage());
    }

    // A second game on the same day opens with content round 1.
    http->posted.clear();
    LoadGame();
    CloseNewRound();
    for (int card = 1; card <= 3; ++card) {
        const auto statement = OpenCard(card, 3);
        EXPECT_EQ(statement.rfind("content round 1,", 0), 0u) << statement;
        CloseCard();
    }
}

TEST_F(GameEndToEnd, PlayedCardsStayAwayUntilThePackIsUsedUpAndTheMemoryStartsOver) {
    auto server = StartServer(5, {2});
    ASSERT_TRUE(server);
    Play(*server);
    const std::string key = "listchallengedone01";
    const auto idOf = [](const std::string& statement) {
        return std::to_string(200 + std::stoi(statement.substr(statement.rfind(' ') + 1)));
    };
    // Game 1, round 1: three of the five cards.
    LoadGame();
    CloseNewRound();
    std::vector<std::string> first;
    for (int card = 1; card <= 3; ++card) {
        first.push_back(idOf(OpenCard(card, 3)));
        CloseCard();
    }
    EXPECT_EQ(Store().GetString(key), first[0] + "," + first[1] + "," + first[2]);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 3u);

    // Game 2 (the day is not finished): the two cards never played, then the
    // pack is used up and the memory starts over with the third card.
    LoadGame();
    CloseNewRound();
    std::vector<std::string> second;
    for (int card = 1; card <= 3; ++card) {
        second.push_back(idOf(OpenCard(card, 3)));
        CloseCard();
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::count(first.begin(), first.end(), second[i]), 0) << second[i] << " came back";
    EXPECT_NE(second[0], second[1]);
    EXPECT_TRUE(H().LogContains("ALL DONE, RESET"));
    EXPECT_EQ(Store().GetString(key), second[2]);
}

}  // namespace
