// The headless backend draws rotated pictures, clipped areas and text into
// its surface, and saves what it drew as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/Resources.h"
#include "engine/render/TextLayout.h"

namespace engine {
namespace {

// Draws into an off-screen surface and judges the result by its pixels. A test fills the draw
// list, passes it to Present and takes the picture with Frame; Painted then counts the pixels in a
// region that are no longer background. Regions are chosen well inside or outside the expected
// shape, so smoothed edges do not decide a result. The surface is 200 by 300, and the regions must
// stay within it, because Painted reads pixels without checking bounds.
class HeadlessRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = CreateHeadlessRenderer({200, 300}, resources);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        renderer = std::move(made.Value());
        // 0.1 of 255 is 25.5, stored as about 26, the value Painted compares with. Change both
        // together.
        renderer->background = {0.1f, 0.1f, 0.1f, 1};
    }

    Bitmap Frame() {
        auto image = renderer->Capture();
        EXPECT_TRUE(image.Ok());
        return image.Ok() ? image.Value() : Bitmap{};
    }

    // Pixels in a region that differ from the background.
    static int Painted(const Bitmap& image, Rect region) {
        int count = 0;
        // The far edges are left out, so a region of 10 by 10 gives at most 100.
        for (int y = static_cast<int>(region.y); y < static_cast<int>(region.y + region.h); ++y) {
            for (int x = static_cast<int>(region.x); x < static_cast<int>(region.x + region.w); ++x) {
                const uint8_t* p = image.At(x, y);
                // One channel more than 8 away from 26 is enough, so values from 18 to 34 still
                // pass as background.
                if (std::abs(p[0] - 26) > 8 || std::abs(p[1] - 26) > 8 || std::abs(p[2] - 26) > 8) ++count;
            }
        }
        return count;
    }

    static DrawList::Quad Rotated(Vec2 centre, Vec2 half, float degrees) {
        const float a = degrees * 3.14159265f / 180;
        const float c = std::cos(a);
        const float s = std::sin(a);
        const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        DrawList::Quad q;
        for (int i = 0; i < 4; ++i) {
            // Turns each corner about the centre. For the card below, (-40, -60) at 45 degrees
            // becomes (14.1, -70.7), which puts that corner at about (114, 79).
            q.corner[i] = {centre.x + local[i].x * c - local[i].y * s,
                           centre.y + local[i].x * s + local[i].y * c};
        }
        return q;
    }

    // Declared before the renderer, so it is built first and destroyed last.
    Resources resources{FENDRY_SOURCE_DIR "/assets"};
    std::unique_ptr<Renderer> renderer;
    DrawList list;
};

TEST_F(HeadlessRendererTest, DrawsARotatedPictureWhereItsQuadLies) {
    const Sprite* card = resources.GetSprite("AppElements/Cards/Pack0");
    ASSERT_NE(card, nullptr);
    list.AddQuad(Rotated({100, 150}, {40, 60}, 45), card, {1, 1, 1, 1});
    renderer->Present(list);
    Bitmap frame = Frame();
    EXPECT_EQ(frame.width, 200);
    EXPECT_EQ(frame.height, 300);
    // The centre is covered; the corner where an upright card would reach
    // (top-left of its unrotated rectangle) is not, because it is turned.
    EXPECT_GT(Painted(frame, {95, 145, 10, 10}), 90);
    // An upright card would span 60 to 140 across and 90 to 210 down, so this patch would be
    // covered if the rotation were lost.
    EXPECT_EQ(Painted(frame, {62, 92, 6, 6}), 0);
    // The rotated card reaches further up than an upright one would: its
    // top corner lies at (114, 79), above the upright top edge at 90.
    EXPECT_GT(Painted(frame, {108, 84, 10, 5}), 10);
    // Keeps the picture for a look after a failure; its own result does not affect the test.
    if (HasFailure()) (void)renderer->SavePng(::testing::TempDir() + "rotated-actual.png");
}

TEST_F(HeadlessRendererTest, TintMultipliesThePicture) {
    list.AddRect({0, 0, 200, 300}, {1, 0, 0, 1});
    renderer->Present(list);
    Bitmap frame = Frame();
    const uint8_t* p = frame.At(10, 10);
    EXPECT_EQ(p[0], 255);
    // Zero rather than the background's 26, so the rectangle covers the background fully.
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

TEST_F(HeadlessRendererTest, ClipKeepsDrawingInsideItsRegion) {
    list.PushClip({50, 50, 50, 50});
    list.AddRect({0, 0, 200, 300}, {1, 1, 1, 1});
    list.PopClip();
    list.AddRect({150, 250, 10, 10}, {1, 1, 1, 1});
    renderer->Present(list);
    Bitmap frame = Frame();
    // The rectangle fills the whole surface, so all 50 by 50 pixels of the clip must be painted.
    EXPECT_EQ(Painted(frame, {50, 50, 50, 50}), 2500);
    EXPECT_EQ(Painted(frame, {0, 0, 200, 49}), 0);
    EXPECT_EQ(Painted(frame, {150, 250, 10, 10}), 100) << "clip lifted after the pop";
}

TEST_F(HeadlessRendererTest, DrawsTextAndSavesThePng) {
    TextStyle style;
    style.pixelSize = 28;
    TextLayout layout = LayoutText(resources, "Hello", {200, 40}, style);
    ASSERT_FALSE(layout.lines.empty());
    DrawList::Quad box = DrawList::QuadOf({0, 100, 200, 40});
    // SubQuad takes fractions of the box, so the text bounds in pixels are divided by its size,
    // 200 by 40.
    DrawList::Quad block = DrawList::SubQuad(
        box, {layout.bounds.x / 200, layout.bounds.y / 40, layout.bounds.w / 200, layout.bounds.h / 40});
    list.AddText(block, layout, {1, 1, 0, 1});
    renderer->Present(list);
    Bitmap frame = Frame();
    const int inText = Painted(frame, {0, 100, layout.lines[0].width, 40});
    EXPECT_GT(inText, 100) << "glyph pixels drawn";
    // The box covers rows 100 to 139; five rows on either side are left out of the checks.
    EXPECT_EQ(Painted(frame, {0, 0, 200, 95}), 0);
    EXPECT_EQ(Painted(frame, {0, 145, 200, 155}), 0);

    // The process id keeps test runs at the same time apart. The folder is not created here, so
    // SavePng has to make it.
    auto dir = std::filesystem::temp_directory_path() / ("fendry-render-" + std::to_string(::getpid()));
    auto file = dir / "text.png";
    ASSERT_TRUE(renderer->SavePng(file).Ok());
    auto loaded = LoadPng(file, 3);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    // Every byte must match the captured frame, so saving and loading may not alter a colour.
    EXPECT_EQ(loaded.Value().pixels, frame.pixels);
    std::filesystem::remove_all(dir);
}

// Emoji in a name are drawn from the symbol font: each as its own picture,
// never as the empty box of a character no font has (U+E000 here), and on
// the line of the text around them.
TEST_F(HeadlessRendererTest, EmojiAreDrawnAsTheirOwnPictures) {
    const auto draw = [&](const std::string& text) {
        TextStyle style;
        style.pixelSize = style.minPixelSize = 32;
        TextLayout layout = LayoutText(resources, text, {200, 50}, style);
        DrawList frameList;
        if (!layout.lines.empty()) {
            const DrawList::Quad box = DrawList::QuadOf({0, 100, 200, 50});
            frameList.AddText(DrawList::SubQuad(box, {layout.bounds.x / 200, layout.bounds.y / 50,
                                                      layout.bounds.w / 200, layout.bounds.h / 50}),
                              layout, {1, 1, 1, 1});
        }
        renderer->Present(frameList);
        return Frame();
    };
    const Bitmap none = draw("Zo \uE000");
    const Bitmap smile = draw("Zo \U0001F600");
    const Bitmap beer = draw("Zo \U0001F37A");
    const Bitmap heart = draw("Zo \u2764\uFE0F");  // with the emoji selector typed after it
    const Rect glyph{40, 95, 160, 60};
    for (const auto* shot : {&smile, &beer, &heart}) {
        EXPECT_NE(shot->pixels, none.pixels) << "drawn as the empty box";
        EXPECT_GT(Painted(*shot, glyph), 60) << "the emoji has ink";
        EXPECT_EQ(Painted(*shot, {0, 0, 200, 92}), 0) << "stays on its line";
        EXPECT_EQ(Painted(*shot, {0, 160, 200, 140}), 0) << "stays on its line";
    }
    EXPECT_NE(smile.pixels, beer.pixels);
    EXPECT_NE(smile.pixels, heart.pixels);
    // The selector adds nothing of its own: the heart alone looks the same.
    EXPECT_EQ(draw("Zo \u2764").pixels, heart.pixels);
}

}  // namespace
}  // namespace engine
