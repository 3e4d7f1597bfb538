// The sample screen, driven headless as a person would use it. It is a test
// fixture, not part of the app: its component and layouts live here, and the
// harness reads them from an assets folder of the shipped fonts, sprites and
// texts with these layouts beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/Components.h"
#include "app/sample/SampleScreen.h"
#include "base/TempFolder.h"
#include "common/Screenshots.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/harness/Harness.h"
#include "engine/render/Bitmap.h"

namespace {

// The shipped assets with the sample's layouts in place of the app's.
class SampleAssets {
public:
    SampleAssets() {
        const auto shipped = engine::DefaultAssetsDir();
        for (const char* part : {"fonts", "sprites", "localization"})
            std::filesystem::create_directory_symlink(shipped / part, folder.Path() / part);
        std::filesystem::create_directory_symlink(
            std::filesystem::path(FENDRY_SOURCE_DIR) / "tests/app/sample/layouts", folder.Path() / "layouts");
    }
    const std::filesystem::path& Path() const { return folder.Path(); }

private:
    TempFolder folder{"fendry-sample-assets"};
};

engine::HarnessOptions SampleOptions(const SampleAssets& assets) {
    engine::HarnessOptions options;
    options.assetsDir = assets.Path();
    options.registerComponents = [](engine::ComponentRegistry& registry) {
        RegisterAppComponents(registry);
        registry.Register<SampleScreen>();
    };
    return options;
}

class SampleScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.LoadScene("Sample")); }
    SampleAssets assets;
    engine::Harness harness{SampleOptions(assets)};
};

TEST_F(SampleScreenTest, TapsAreCounted) {
    ASSERT_TRUE(harness.Tap("Canvas/TapButton"));
    ASSERT_TRUE(harness.Tap("Canvas/TapButton/Label"));  // the label lies on the button
    EXPECT_EQ(harness.TextOf("Canvas/Count").Value(), "Taps: 2");
}

TEST_F(SampleScreenTest, TypedNameIsGreetedWhenTheEditEnds) {
    ASSERT_TRUE(harness.Type("Canvas/NameField", "Zoë"));
    EXPECT_EQ(harness.TextOf("Canvas/NameField").Value(), "Zoë");
    EXPECT_EQ(harness.TextOf("Canvas/Greeting").Value(), "Hello, Zoë!");
    EXPECT_FALSE(harness.IsActive("Canvas/NameField/Placeholder"));
}

TEST_F(SampleScreenTest, DraggingTheListScrollsItAndMovesTheBar) {
    ASSERT_TRUE(harness.Drag("Canvas/List/Viewport/Content/Row2", {0, -250}));
    auto shown = harness.TextOf("Canvas/Position").Value();
    EXPECT_NE(shown, "List position: 1.00");
    // The first row has moved up out of the viewport.
    const auto* row = harness.Find("Canvas/List/Viewport/Content/Row1");
    const auto* viewport = harness.Find("Canvas/List/Viewport");
    EXPECT_LT(row->GetTransform().WorldQuad().corner[3].y, viewport->GetTransform().WorldQuad().corner[0].y);
}

TEST_F(SampleScreenTest, ScreenshotShowsTheScreenWithItsTitle) {
    engine::Bitmap picture;
    ASSERT_TRUE(testshots::SaveAndCheck(harness, harness.DataDir() / "sample.png", picture,
                                        testshots::ShotCheck::Colours(50, 3).Sized({540, 960})));

    // The title's letters and the scroll bar's handle share a yellow
    // (1, 0.85, 0.3) that appears nowhere else on the dark screen.
    const auto yellowIn = [&](const char* path) {
        const auto quad = harness.Find(path)->GetTransform().WorldQuad();
        int count = 0;
        for (int y = static_cast<int>(quad.corner[0].y); y < static_cast<int>(quad.corner[2].y); ++y) {
            for (int x = static_cast<int>(quad.corner[0].x); x < static_cast<int>(quad.corner[2].x); ++x) {
                const uint8_t* p = picture.At(x, y);
                if (p[0] > 200 && p[1] > 160 && p[2] < 120) ++count;
            }
        }
        return count;
    };
    EXPECT_GT(yellowIn("Canvas/Title"), 200) << "the title's text was not drawn";
    EXPECT_GT(yellowIn("Canvas/List/Scrollbar/Handle"), 20 * 100) << "the scroll bar's handle was not drawn";
}

}  // namespace
