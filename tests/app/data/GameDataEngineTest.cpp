// The game-data store inside a running headless engine: it uses the engine's
// data folder, settings, shipped card backs and configured store page.
#include <gtest/gtest.h>
#include <fstream>

#include "app/data/GameData.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Settings.h"
#include "engine/render/Resources.h"

namespace {

TEST(GameDataInEngine, UsesTheEnginesServicesAndTheShippedCardBacks) {
    TempFolder dir;
    const auto conf = dir.Path() / "fendry.conf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the engine is given its path.
    std::ofstream(conf) << "store_url = https://store.example/fendry\n";
    engine::EngineOptions options;
    options.backend = engine::Backend::Headless;
    options.assetsDir = std::filesystem::path(FENDRY_SOURCE_DIR) / "assets";
    options.dataDir = dir.Path() / "data";
    options.configFile = conf;
    options.quietLog = true;
    engine::Engine engine(options);
    // The store is static, so values left by an earlier test in the same process are cleared
    // before it is pointed at this engine's services.
    GameData::Reset();
    GameData::UseEngineServices();

    GameData::SetPackSelected({1, 3});
    GameData::SavePackSelected();
    // Reading the file directly, not through the store, shows that the save landed in the engine's
    // own data folder.
    std::ifstream packs(dir.Path() / "data" / "PackSelected.json");
    std::string text;
    std::getline(packs, text);
    EXPECT_EQ(text, R"({"array":[1,3]})");

    GameData::FinishedGame();
    EXPECT_TRUE(GameData::PartyFinishedToday());
    EXPECT_EQ(engine.GetSettings().GetInt(GameData::TodayKey()), 1);

    EXPECT_EQ(GameData::GetAppUrl(), "https://store.example/fendry");

    // Soft mode tries the soft back first. Pack 1 has one, while pack -1 has none and ends at the
    // ordinary path.
    GameData::SetSoft(true);
    const engine::Sprite* soft = GameData::GetCardBackSprite(1);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->Path(), "AppElements/Cards/Pack1Soft");
    const engine::Sprite* fallback = GameData::GetCardBackSprite(-1);
    ASSERT_NE(fallback, nullptr) << "no soft back for the rate-us card: the ordinary one";
    EXPECT_EQ(fallback->Path(), "AppElements/Cards/Pack-1");
    GameData::SetSoft(false);
    EXPECT_EQ(GameData::GetCardBackSprite(1)->Path(), "AppElements/Cards/Pack1");
    EXPECT_EQ(GameData::GetCardBackSprite(-2)->Path(), "AppElements/Cards/Pack-2");
    EXPECT_EQ(GameData::GetCardBackSprite(99), nullptr);
    // Clears the static values while the engine still exists, so the next test starts from
    // nothing.
    GameData::Reset();
}

}  // namespace
