// The game started, headless, on a data folder holding one bad file: every
// file the game reads at start, each in every way a file goes bad (cut off
// by a full disk, a bad byte, the wrong shape, nested far deeper than any of
// ours, members of the wrong type). The game must reach its menus, set the
// bad file aside as NAME.bad so it is still there to rescue, and start clean
// the next time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"

namespace {

std::string Deep(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// One start of the game on the folder: the main menu, then the pack screen,
// which between them read every file of the folder.
void StartTheGame(const std::filesystem::path& data) {
    GameData::Reset();
    engine::HarnessOptions options;
    options.dataDir = data;
    options.registerComponents = RegisterAppComponents;
    engine::Harness harness(options);
    ASSERT_TRUE(harness.LoadScene("MainMenu").Ok());
    harness.Step(3);
    EXPECT_EQ(harness.GetEngine().GetScenes().CurrentName(), "MainMenu");
    EXPECT_TRUE(harness.IsActive("Canvas/safearea/gamestart_btn"));
    ASSERT_TRUE(harness.LoadScene("Level").Ok());
    harness.Step(3);
    EXPECT_EQ(harness.GetEngine().GetScenes().CurrentName(), "Level");
    EXPECT_FALSE(GameData::PackSelected().empty()) << "a pack is always chosen";
    GameData::Reset();
}

TEST(BadDataFiles, NeverStopTheGameAndAreKeptAsideForRescue) {
    struct Badness {
        const char* label;
        std::string text;
        bool setAside;  // false: the file reads, its bad members are skipped
    };
    const Badness lists[] = {
        {"empty", "", true},
        {"cut off", R"({"array":[{"name":"Ann","gen)", true},
        {"a bad byte", "{\"array\":[\xFF]}", true},
        {"not a list", R"({"array":{"name":"Ann"}})", true},
        {"nested 100,000 deep", "{\"array\":" + Deep(100'000) + "}", true},
        {"nested 100,000 deep and cut off", "{\"array\":" + std::string(100'000, '['), true},
    };
    const Badness objects[] = {
        {"empty", "", true},
        {"cut off", R"({"language":"Eng)", true},
        {"a bad byte", "{\"language\":\"E\xFFnglish\"}", true},
        {"not an object", R"(["language"])", true},
        {"nested 100,000 deep", Deep(100'000), true},
        {"an object nested 100,000 deep", "{\"a\":" + Deep(100'000) + "}", true},
    };
    const Badness notifications[] = {
        {"a title that is a number",
         R"({"permission":true,"pending":[{"id":1,"title":7,"body":"b","due":9}]})", false},
        {"a title and body that are null",
         R"({"permission":true,"pending":[{"id":1,"title":null,"body":null,"due":9}]})", false},
        {"a body that is an object",
         R"({"permission":true,"pending":[{"id":1,"title":"t","body":{"x":1},"due":9}]})", false},
    };
    struct File {
        const char* name;
        std::vector<const Badness*> badness;
    };
    std::vector<const Badness*> listCases, objectCases, notificationCases;
    for (const auto& b : lists) listCases.push_back(&b);
    for (const auto& b : objects) objectCases.push_back(&b);
    for (const auto& b : objects) notificationCases.push_back(&b);
    for (const auto& b : notifications) notificationCases.push_back(&b);
    const File files[] = {
        {"PlayersInfo.json", listCases},
        {"PackSelected.json", listCases},
        {"Settings.json", objectCases},
        {"Notifications.json", notificationCases},
    };

    for (const auto& file : files) {
        for (const Badness* bad : file.badness) {
            SCOPED_TRACE(std::string(file.name) + ": " + bad->label);
            TempFolder data("fendry-bad-files");
            const auto path = data.Path() / file.name;
            const auto aside = data.Path() / (std::string(file.name) + ".bad");
            std::ofstream(path, std::ios::binary) << bad->text;

            ASSERT_NO_FATAL_FAILURE(StartTheGame(data.Path()));
            if (bad->setAside) {
                EXPECT_TRUE(std::filesystem::exists(aside)) << "the bad file is kept aside";
                EXPECT_EQ(ReadAll(aside), bad->text) << "kept as it was";
                if (std::filesystem::exists(path)) {
                    EXPECT_NE(ReadAll(path), bad->text) << "only a file the game wrote anew takes its name";
                }
            } else {
                EXPECT_FALSE(std::filesystem::exists(aside)) << "a readable file stays where it is";
            }
            ASSERT_NO_FATAL_FAILURE(StartTheGame(data.Path())) << "the next start";
        }
    }
}

}  // namespace
