// Every layout shipped under assets/layouts builds: known components, known
// fields, good values, resolvable references and templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Components.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/SceneManager.h"

namespace {

// Starts an engine on the source tree's assets with a temporary data folder, registers the app's
// components and builds each .json file found at any depth under the layouts folder. A layout that
// fails to build is reported and the loop goes on.
TEST(AllLayoutsTest, EveryShippedLayoutBuilds) {
    const std::filesystem::path assets = std::filesystem::path(FENDRY_SOURCE_DIR) / "assets";
    const std::filesystem::path layouts = assets / "layouts";
    if (!std::filesystem::exists(layouts)) GTEST_SKIP() << "no layouts shipped yet";

    TempFolder data;
    engine::EngineOptions options;
    options.assetsDir = assets;
    options.dataDir = data.Path();
    options.quietLog = true;
    engine::Engine engine(options);
    RegisterAppComponents(engine.GetRegistry());

    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(layouts)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // The path below layouts without its extension, with forward slashes: menu/main.json is
        // built as menu/main.
        std::string name =
            std::filesystem::relative(entry.path(), layouts).replace_extension().generic_string();
        auto built = engine.GetScenes().Build(name);
        EXPECT_TRUE(built.Ok()) << built.ErrorText();
        ++checked;
    }
    // Without this, a folder holding no .json file would pass with nothing built.
    if (checked == 0) GTEST_SKIP() << "no layouts shipped yet";
}

}  // namespace
