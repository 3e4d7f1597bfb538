// A whole game in every shipped language and every setting (teen, adult,
// soft) against the real content server loaded with the real catalogue, for
// a group of two with no gender chosen (the fewest cards a game can get):
// no round meets the no-content notice, every card comes from that language's
// file, and outside soft mode no card comes twice. The first five cards of
// each adult game are saved as screenshots of the card view (card-faces/
// beside the programs).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "server/catalog/Catalog.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = FENDRY_SOURCE_DIR;

enum class Setting { Teen, Adult, Soft };

struct Case {
    std::string language;
    Setting setting;
    std::vector<int> packs;
};

std::vector<fs::path> CatalogueFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSource / "content/cards"))
        if (server::catalog::IsCatalogueFile(entry.path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const auto& file : CatalogueFiles()) {
        const std::string language = file.stem().string();
        cases.push_back({language, Setting::Teen, {2}});
        cases.push_back({language, Setting::Adult, {3}});
        cases.push_back({language, Setting::Soft, {0, 4}});
    }
    return cases;
}

std::string Name(const Case& c) {
    return c.language + (c.setting == Setting::Teen    ? "Teen"
                         : c.setting == Setting::Adult ? "Adult"
                                                       : "Soft");
}

class ShippedCatalogueGame : public GameFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ShippedCatalogueGame, PlaysAWholeGameWithoutTheNoContentNotice) {
    const Case& c = GetParam();
    std::set<std::string> statements;
    for (const auto& file : CatalogueFiles()) {
        if (file.stem() != c.language) continue;
        std::vector<server::catalog::Problem> problems;
        for (const auto& card : server::catalog::ReadCatalogFile(file, problems).cards)
            statements.insert(card.statement);
    }
    ASSERT_FALSE(statements.empty());

    ServerProcessOptions options;
    options.catalogueFiles = CatalogueFiles();
    auto server = ServerProcess::Start(std::move(options));
    ASSERT_TRUE(server) << server.ErrorText();
    GameSetup setup;
    setup.players = {"Ann", "Ben"};
    setup.packs = c.packs;
    setup.language = c.language;
    setup.host = "localhost:" + std::to_string(server.Value()->Port());
    setup.caFile = server.Value()->Certificate().certFile;
    Start(setup);
    GameData::SetAdultIsOn(c.setting != Setting::Teen);
    GameData::SetSoft(c.setting == Setting::Soft);

    const fs::path shots = ProjectBinDir().parent_path() / "card-faces";
    fs::create_directories(shots);
    int shot = 0;

    std::multiset<std::string> seen;
    auto playRound = [&](int round, int count) {
        SCOPED_TRACE("round " + std::to_string(round));
        CloseNewRound();
        ASSERT_FALSE(driver->NoticeShown());
        for (int card = 1; card <= count; ++card) {
            const int mode = c.packs[static_cast<std::size_t>(card) % c.packs.size()];
            // Round 4 deals the rate-us card too; pick a pack card.
            TapDeckCard(mode);
            WaitOpen();
            const std::string statement = Statement();
            EXPECT_TRUE(statements.count(statement)) << "not a " << c.language << " card: " << statement;
            seen.insert(statement);
            if (c.setting == Setting::Adult && shot < 5) {
                ASSERT_TRUE(testshots::SaveAndCheck(
                    H(), shots / (c.language + "-game-" + std::to_string(++shot) + ".png")));
            }
            CloseCard();
            if (round == 5) {
                ASSERT_TRUE(driver->Until([&] { return driver->DashboardShown(); }, 5));
                while (driver->TipShown(1) || driver->TipShown(2)) ASSERT_TRUE(driver->TapTipsAway());
                ASSERT_TRUE(driver->Submit());
                H().Step(2);
            }
        }
    };

    LoadGame();
    const int counts[] = {3, 4, 5, 5, 8};
    for (int round = 1; round <= 5; ++round) {
        playRound(round, counts[round - 1]);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 5));

    // The day's second game starts with content round 1.
    LoadGame();
    playRound(1, 3);
    if (c.setting != Setting::Soft) {
        for (const auto& s : seen) EXPECT_EQ(seen.count(s), 1u) << "came twice: " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalogueGame, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
