// The table rules' arithmetic and their stored form.
#include "app/data/TableRules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace {

// A cap of 0 means no limit, not zero sips. Reached means that something was held back: 2 sips
// under a cap of 2 are all drunk and give false, while 3 give 2 drunk and true.
TEST(TableRules, TheCapHoldsSipsBackAndSaysWhenItDid) {
    struct Case {
        int sips, cap, drunk;
        bool reached;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {4, 0, 4, false},  // no cap
        {0, 2, 0, false}, {1, 2, 1, false},  // under the cap
        {2, 2, 2, false},                    // exactly the cap: nothing held back
        {3, 2, 2, true},  {4, 1, 1, true},  {4, 3, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sips << " sips, cap " << c.cap);
        EXPECT_EQ(table_rules::CappedSips(c.sips, c.cap), c.drunk);
        EXPECT_EQ(table_rules::CapReached(c.sips, c.cap), c.reached);
    }
}

// The turn is the remainder by roster size: 7 with 3 players gives 1. An empty roster also gives
// 0, so callers must check for players before using it as an index.
TEST(TableRules, TheTurnGoesRoundTheRoster) {
    EXPECT_EQ(table_rules::TurnOf(0, 3), 0u);
    EXPECT_EQ(table_rules::TurnOf(2, 3), 2u);
    EXPECT_EQ(table_rules::TurnOf(3, 3), 0u);
    EXPECT_EQ(table_rules::TurnOf(7, 3), 1u);
    EXPECT_EQ(table_rules::TurnOf(5, 0), 0u) << "an empty roster names nobody";
}

TEST(TableRules, StoredValuesOutsideTheChoicesReadAsOff) {
    const auto dir = std::filesystem::temp_directory_path() / "fendry-table-rules-test";
    // Settings left by an interrupted run would spoil the new-device check below.
    std::filesystem::remove_all(dir);
    engine::DataFolder files(dir);
    engine::Log log;
    engine::Settings settings(files, log);
    EXPECT_EQ(table_rules::Read(settings), table_rules::Rules{}) << "a new device: both off";
    table_rules::Write(settings, {2, true});
    EXPECT_EQ(table_rules::Read(settings), (table_rules::Rules{2, true}));
    // Written straight to the key, past Write. Values are not clamped: 4 reads as 0, not 3.
    for (int bad : {-1, 4, 99}) {
        settings.SetInt(table_rules::kSipCapKey, bad);
        EXPECT_EQ(table_rules::Read(settings).sipCap, 0) << bad;
    }
    // The turn order is stored as an integer, and a nonzero value is not enough to switch it on.
    settings.SetInt(table_rules::kTurnOrderKey, 7);
    EXPECT_FALSE(table_rules::Read(settings).turnOrder);
    std::filesystem::remove_all(dir);
}

}  // namespace
