// A whole frame drawn headless from a layout: a turned card, a wrapped
// label and a button. The PNG must show them, and it must match the golden
// image that was checked by eye (software renderer and the shipped font
// make it the same on every machine). On a mismatch the actual frame is
// saved beside the test output; FENDRY_UPDATE_GOLDEN=1 rewrites the golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Bitmap.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

const char* kScene = R"({
  "name": "Canvas",
  "components": [{"type": "Image", "color": [0.16, 0.2, 0.3, 1]}],
  "children": [
    {"name": "Card", "anchor": [0.5, 0.5], "pos": [0, 60], "size": [240, 336], "rotation": 30,
     "components": [{"type": "Image", "sprite": "AppElements/Cards/Pack2"}]},
    {"name": "Banner", "anchor": [0.5, 0], "pivot": [0.5, 0], "pos": [0, 40], "size": [460, 150],
     "components": [{"type": "Image", "sprite": "UI/Rounded", "slice": 24}],
     "children": [
       {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-30, -20],
        "components": [{"type": "Text", "fontSize": 40, "minFontSize": 14, "align": "center",
                        "verticalAlign": "middle", "color": [0.1, 0.1, 0.15, 1],
                        "text": "A long label that wraps over several lines and shrinks until it fits its box"}]}
     ]},
    {"name": "Play", "anchor": [0.5, 1], "pivot": [0.5, 1], "pos": [0, -60], "size": [300, 80],
     "components": [{"type": "Image", "sprite": "UI/Rounded", "slice": 24, "color": [0.18, 0.5, 0.95, 1]}, {"type": "Button"}],
     "children": [
       {"name": "Label", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
        "components": [{"type": "Text", "text": "Play", "bold": true, "fontSize": 36, "align": "center",
                        "verticalAlign": "middle", "color": [1, 1, 1, 1]}]}
     ]}
  ]
})";

// Pixels of the region that differ from colour c by more than a little.
int Differing(const Bitmap& image, Rect r, const uint8_t (&c)[3]) {
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            const uint8_t* p = image.At(x, y);
            if (std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]) > 24) ++count;
        }
    }
    return count;
}

std::filesystem::path OutputDir() {
    const char* bin = std::getenv("FENDRY_BIN_DIR");
    return bin ? std::filesystem::path(bin) / ".." / "test-output"
               : std::filesystem::path(::testing::TempDir());
}

TEST(SceneDrawTest, DrawsTheTurnedCardTheLabelAndTheButton) {
    UiWorld world;
    world.Scene(kScene);
    world.Frame(2);
    auto captured = world.engine->GetRenderer().Capture();
    ASSERT_TRUE(captured.Ok()) << captured.ErrorText();
    const Bitmap& frame = captured.Value();
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, 960);

    const uint8_t backdrop[3] = {41, 51, 77};
    const uint8_t white[3] = {255, 255, 255};
    // The card covers the middle, and being turned it reaches past the
    // corner an upright card would leave empty.
    EXPECT_GT(Differing(frame, {250, 520, 40, 40}, backdrop), 1500);
    EXPECT_GT(Differing(frame, {380, 420, 20, 20}, backdrop), 0);
    EXPECT_EQ(Differing(frame, {160, 340, 12, 12}, backdrop), 0)
        << "upright card's top-left corner stays empty";

    // The label's glyphs are drawn on the banner, inside its box only.
    const Text& label = world.Get<Text>("Canvas/Banner/Label");
    EXPECT_GT(label.CurrentLayout().lines.size(), 1u) << "wrapped";
    EXPECT_TRUE(label.CurrentLayout().fits);
    EXPECT_LT(label.CurrentLayout().pixelSize, 40) << "shrunk";
    EXPECT_GT(Differing(frame, {55, 60, 430, 110}, white), 800);
    EXPECT_EQ(Differing(frame, {100, 45, 340, 8}, white), 0) << "nothing above the label's box";

    // The button's white label on blue.
    EXPECT_GT(Differing(frame, {200, 830, 140, 60}, {46, 128, 242}), 150);

    const auto golden = std::filesystem::path(FENDRY_SOURCE_DIR) / "tests/engine/render/golden/scene.png";
    if (std::getenv("FENDRY_UPDATE_GOLDEN")) {
        ASSERT_TRUE(SavePng(frame, golden).Ok());
        GTEST_SKIP() << "golden image written to " << golden;
    }
    auto expected = LoadPng(golden, 3);
    ASSERT_TRUE(expected.Ok()) << expected.ErrorText();
    ASSERT_EQ(expected.Value().width, frame.width);
    ASSERT_EQ(expected.Value().height, frame.height);
    size_t off = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        if (std::abs(frame.pixels[i] - expected.Value().pixels[i]) > 8) ++off;
    }
    if (off > frame.pixels.size() / 1000) {
        const auto actual = OutputDir() / "scene-actual.png";
        (void)SavePng(frame, actual);
        ADD_FAILURE() << off << " channel values differ from " << golden << "; the frame is saved as "
                      << actual;
    }
}

}  // namespace
}  // namespace engine
