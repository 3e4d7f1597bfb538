// The developer's screenshot key on the real main menu: files beside the data
// folder, numbered from the first free name, never while a field has focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "app/devtools/Screenshot.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/harness/Harness.h"
#include "engine/input/Input.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"

namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
protected:
    void Open(bool developer, fs::path config = {}) {
        Screenshot::count = 0;
        engine::HarnessOptions options;
        options.dataDir = root.Path() / "data";
        options.developer = developer;
        options.configFile = std::move(config);
        options.registerComponents = RegisterAppComponents;
        harness = std::make_unique<engine::Harness>(std::move(options));
        ASSERT_TRUE(harness->LoadScene("MainMenu"));
        // The day's warning, the first time today.
        if (harness->IsActive("Canvas/Warning")) {
            ASSERT_TRUE(harness->Tap("Canvas/Warning/Background/ok_btn"));
        }
        harness->Step(2);
    }
    void TearDown() override {
        harness.reset();
        GameData::Reset();
    }
    void PressK() {
        harness->GetEngine().GetInput().KeyDown("k");
        harness->Step(3);
    }
    fs::path Shot(int n) const { return root.Path() / ("testscreen2-" + std::to_string(n) + ".png"); }
    int ShotsSaved() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(root.Path()))
            if (entry.path().filename().string().starts_with("testscreen2-")) ++n;
        return n;
    }

    TempFolder root;
    std::unique_ptr<engine::Harness> harness;
};

TEST_F(ScreenshotTest, TwoPressesSaveTwoNumberedImagesOfTheScreen) {
    Open(true);
    PressK();
    PressK();
    ASSERT_TRUE(fs::exists(Shot(0)));
    ASSERT_TRUE(fs::exists(Shot(1)));
    EXPECT_EQ(ShotsSaved(), 2);
    EXPECT_TRUE(harness->LogContains("file saved : " +
                                     Screenshot::FileFor(harness->GetEngine().GetFiles(), 1).string()));

    // The image is the screen at full size, and shows the menu's own colours
    // rather than an empty frame.
    auto image = engine::LoadPng(Shot(0), 3);
    ASSERT_TRUE(image) << image.ErrorText();
    EXPECT_EQ(image.Value().width, 540);
    EXPECT_EQ(image.Value().height, 960);
    auto drawn = harness->GetEngine().GetRenderer().Capture();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(image.Value().pixels, drawn.Value().pixels);
    int distinct = 0;
    const auto* first = image.Value().At(0, 0);
    for (int y = 0; y < image.Value().height; y += 40)
        for (int x = 0; x < image.Value().width; x += 40)
            if (!std::equal(first, first + 3, image.Value().At(x, y))) ++distinct;
    EXPECT_GT(distinct, 0);
}

TEST_F(ScreenshotTest, KTypedIntoTheNameFieldSavesNothing) {
    Open(true);
    auto* field = harness->Find("Canvas/safearea/FieldNewPlayer");
    ASSERT_NE(field, nullptr);
    auto& input = harness->GetEngine().GetInput();
    harness->AwaitCloseGuard();
    input.TapObject(*field);
    harness->Step();
    ASSERT_NE(input.Focused(), nullptr);
    // The window delivers a typed letter as a key and as text in one frame.
    input.KeyDown("k");
    input.TextInput("k");
    harness->Step(3);
    EXPECT_EQ(ShotsSaved(), 0);
    EXPECT_EQ(harness->TextOf("Canvas/safearea/FieldNewPlayer").Value(), "k");
}

TEST_F(ScreenshotTest, OnlyWithTheDeveloperSetting) {
    Open(false);
    PressK();
    EXPECT_EQ(ShotsSaved(), 0);

    harness.reset();
    const fs::path config = root.Path() / "fendry.conf";
    std::ofstream(config) << "developer = 1\n";
    Open(false, config);
    PressK();
    EXPECT_TRUE(fs::exists(Shot(0)));
}

TEST_F(ScreenshotTest, ANewRunKeepsTheLastRunsFiles) {
    std::ofstream(Shot(0)) << "last run";
    std::ofstream(Shot(1)) << "last run";
    Open(true);
    PressK();
    EXPECT_TRUE(fs::exists(Shot(2)));
    std::ifstream kept(Shot(0));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "last run");
}

TEST_F(ScreenshotTest, AFailedWriteDoesNotUseUpTheNumber) {
    Open(true);
    // The first name leads nowhere writable: a link into a folder that is not there.
    fs::create_symlink(root.Path() / "missing" / "folder" / "shot.png", Shot(0));
    PressK();
    EXPECT_EQ(Screenshot::count, 0);
    EXPECT_TRUE(harness->LogContains("Screenshot not saved to"));
    EXPECT_FALSE(harness->LogContains("file saved : "));

    // Once the way is clear, the same name is used.
    fs::remove(Shot(0));
    PressK();
    EXPECT_TRUE(fs::exists(Shot(0)));
    EXPECT_EQ(Screenshot::count, 1);
}

}  // namespace
