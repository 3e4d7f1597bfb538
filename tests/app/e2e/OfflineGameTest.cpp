// Playing without the server: a group plays a whole game against the real
// content server, the server stops, and the next day another group plays a
// whole game from the cards the first one received, through the harness with
// real taps. Cards the second group's genders exclude never come, no card of
// the first game comes again, and every round's opening says it is offline;
// once the kept cards are too few, the notice comes as without them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "engine/Engine.h"
#include "engine/platform/Localization.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMark = "Canvas/NewRound/Panel/OfflineMark";

// Pack 0, content rounds 2 to 4 (what the day's first game asks for): in each,
// 10 cards for everyone, 10 for groups with a man and 5 for groups with a
// woman, their statements naming round and audience.
std::unique_ptr<ServerProcess> StartServer() {
    TempFolder catalogue("fendry-offline-catalogue");
    const auto file = catalogue.Path() / "English.tsv";
    {
        std::ofstream out(file);
        out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
        int id = 1;
        for (int round = 2; round <= 4; ++round) {
            for (const auto& [gender, audience, count] :
                 {std::tuple{"B", "everyone", 10}, std::tuple{"M", "men", 10}, std::tuple{"W", "women", 5}}) {
                for (int i = 1; i <= count; ++i) {
                    out << id++ << "\t0\t" << round << "\tB\t" << gender << "\t0\t2\tround " << round
                        << ", for " << audience << ", card " << i << "\n";
                }
            }
        }
    }
    ServerProcessOptions options;
    options.catalogueFiles = {file};
    auto started = ServerProcess::Start(std::move(options));
    EXPECT_TRUE(started) << started.ErrorText();
    return started ? std::move(started.Value()) : nullptr;
}

GameData::PlayerList Group(const std::vector<std::pair<std::string, std::string>>& players) {
    GameData::PlayerList group;
    for (const auto& [name, gender] : players)
        group.push_back(std::make_shared<PlayerClass::Player>(name, gender, 0));
    return group;
}

class OfflineGame : public GameFixture {
protected:
    void TearDown() override {
        GameData::SetClock(nullptr);
        GameFixture::TearDown();
    }

    // Plays the game scene from its first opening to the ranking, tapping
    // pack cards only; the statements shown, in order.
    std::vector<std::string> PlayWholeGame(bool offline) {
        std::vector<std::string> shown;
        const int counts[] = {3, 4, 5, 5, 8};
        for (int round = 1; round <= 5; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            EXPECT_TRUE(
                driver->Until([&] { return !Session().ChallengeList.empty() || driver->NoticeShown(); }, 10));
            EXPECT_FALSE(driver->NoticeShown());
            EXPECT_EQ(H().IsActive(kMark), offline);
            if (offline) {
                EXPECT_EQ(TextAt(std::string(kMark) + "/Label"), Term("Gameplay/Offline"));
            }
            EXPECT_TRUE(driver->CloseNewRound());
            for (int card = 1; card <= counts[round - 1]; ++card) {
                TapDeckCard(0);
                WaitOpen();
                shown.push_back(Statement());
                CloseCard();
                if (round == 5) {
                    EXPECT_TRUE(driver->TapTipsAway());
                    EXPECT_TRUE(driver->Submit());
                    H().Step(2);
                }
            }
        }
        EXPECT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 2));
        return shown;
    }
    std::string Term(const std::string& term) { return H().GetEngine().GetLocalization().Text(term); }
};

TEST_F(OfflineGame, TheNextDayAnotherGroupPlaysAWholeGameFromTheCardsKept) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    GameSetup setup;
    setup.host = "localhost:" + std::to_string(server->Port());
    setup.caFile = server->Certificate().certFile;
    Start(setup);
    GameData::SetPlayersList(Group({{"Ann", "female"}, {"Ben", "male"}, {"Cleo", "female"}}));
    LoadGame();
    const auto first = PlayWholeGame(false);
    ASSERT_EQ(server->Terminate(), 0);

    // The next day: the day's first game again, for a group of men.
    const auto tomorrow = std::chrono::system_clock::now() + 24h;
    GameData::SetClock([tomorrow] { return tomorrow; });
    GameData::SetPlayersList(Group({{"Ben", "male"}, {"Dev", "male"}}));
    LoadGame();
    const auto second = PlayWholeGame(true);
    ASSERT_EQ(second.size(), 25u);
    const std::set<std::string> firstSet(first.begin(), first.end());
    std::set<std::string> seen;
    for (const auto& statement : second) {
        EXPECT_EQ(statement.find("for women"), std::string::npos) << statement;
        EXPECT_EQ(firstSet.count(statement), 0u) << statement << " came again from the first game";
        EXPECT_TRUE(seen.insert(statement).second) << statement << " came twice";
    }

    // A later game of that day opens with content round 1, of which no card
    // was ever received: the notice, as it is without kept cards, and not
    // the one of a device that never had any.
    LoadGame();
    ASSERT_TRUE(driver->Until([&] { return driver->NoticeShown(); }, 10));
    EXPECT_FALSE(H().IsActive(kMark));
    EXPECT_EQ(TextAt("Canvas/NoContent/Panel/Message"), Term("Gameplay/NoContentUnreachable"));
}

}  // namespace
