// Upright pictures drawn at another size than their own: the headless
// painter draws them from a copy scaled once, SDL scales them for every
// copy. Both must give the same pixels, over a background that is not plain,
// tinted or not, and where the painter leaves the copy to SDL (the picture
// reaching out of the screen or its clip region).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/render/SdlPainter.h"
#include "tests/engine/render/PainterTarget.h"

namespace engine {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 240;

// softwareTarget: whether the painter may draw into the surface itself (the
// headless backend); without, SDL draws every command.
struct Target : PainterTarget {
    Target(Resources& resources, bool softwareTarget)
        : PainterTarget(resources, kWidth, kHeight, softwareTarget) {}
};

struct ScaledCase {
    const char* name;
    const char* sprite;
    Rect at;
    Color tint;
    Rect clip;       // w 0: none
    bool fromACopy;  // whether the painter draws it from its scaled copy
};

std::ostream& operator<<(std::ostream& out, const ScaledCase& c) {
    return out << c.name;
}

constexpr Color kPlain{1, 1, 1, 1};

class PrescaledCopy : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(PrescaledCopy, SamePixelsAsSdlsScaledCopy) {
    const ScaledCase& c = GetParam();
    Resources resources{FENDRY_SOURCE_DIR "/assets"};
    const Sprite* sprite = resources.GetSprite(c.sprite);
    ASSERT_NE(sprite, nullptr) << c.sprite;
    Target ours(resources, true);
    Target sdl(resources, false);
    ASSERT_TRUE(ours.painter && sdl.painter) << SDL_GetError();

    DrawList list;
    // Under it: bands of colour, half of them through a translucent fill.
    for (int band = 0; band < 8; ++band) {
        const float f = static_cast<float>(band) / 8;
        list.AddRect({0, f * kHeight, kWidth, kHeight / 8.0f}, {f, 1 - f, 0.5f, 1});
    }
    list.AddRect({0, 0, kWidth / 2.0f, kHeight}, {0.9f, 0.9f, 0.2f, 0.4f});
    if (c.clip.w > 0) list.PushClip(c.clip);
    list.AddQuad(DrawList::QuadOf(c.at), sprite, c.tint);
    // The painter scales a copy when a size is drawn a second time, and
    // draws from it after.
    for (int frame = 0; frame < 3; ++frame) {
        ours.painter->Paint(list, {0, 0, 0, 1});
        sdl.painter->Paint(list, {0, 0, 0, 1});
        SDL_RenderFlush(ours.renderer.get());
        SDL_RenderFlush(sdl.renderer.get());
        int differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            const auto* a = static_cast<const uint8_t*>(ours.surface->pixels) + y * ours.surface->pitch;
            const auto* b = static_cast<const uint8_t*>(sdl.surface->pixels) + y * sdl.surface->pitch;
            for (int x = 0; x < kWidth; ++x) differing += std::memcmp(a + 4 * x, b + 4 * x, 4) != 0;
        }
        EXPECT_EQ(differing, 0) << "frame " << frame;
    }
    EXPECT_EQ(ours.painter->ScaledCopyCount(), c.fromACopy ? 1u : 0u);
    // A copy no larger than the picture stands in for its texture, which has
    // gone; an enlarged one is dearer than the texture, which stays.
    const bool standsIn =
        c.fromACopy && c.at.w * c.at.h <= static_cast<float>(sprite->Width() * sprite->Height());
    EXPECT_EQ(ours.painter->TextureCount(), standsIn ? 0u : 1u);
}

// A picture growing on screen (a panel popping in) is drawn at a new size
// every frame: no copy is kept for any of them.
TEST(PrescaledCopyGrowing, KeepsNoCopyOfASizeDrawnOnce) {
    Resources resources{FENDRY_SOURCE_DIR "/assets"};
    Target ours(resources, true);
    ASSERT_TRUE(ours.painter) << SDL_GetError();
    DrawList list;
    for (int frame = 0; frame < 6; ++frame) {
        list.Clear();
        const float w = 60.0f + 12.0f * static_cast<float>(frame);
        list.AddQuad(DrawList::QuadOf({10, 10, w, w * 1.4f}), resources.GetSprite("AppElements/Cards/Pack0"),
                     {1, 1, 1, 1});
        ours.painter->Paint(list, {0, 0, 0, 1});
    }
    EXPECT_EQ(ours.painter->ScaledCopyCount(), 0u);
}

// The largest difference of a channel between the two surfaces.
int LargestDifference(const SDL_Surface& a, const SDL_Surface& b) {
    int largest = 0;
    for (int y = 0; y < a.h; ++y) {
        const auto* p = static_cast<const uint8_t*>(a.pixels) + y * a.pitch;
        const auto* q = static_cast<const uint8_t*>(b.pixels) + y * b.pitch;
        for (int x = 0; x < 4 * a.w; ++x) largest = std::max(largest, std::abs(p[x] - q[x]));
    }
    return largest;
}

// Once its scaled copy is made, a picture drawn turned as well (the card
// view's card over its own copy on the table) needs its texture back, in the
// same frame: decoded again, it draws what SDL draws (turned pictures up to
// the rounding of the painter's blend, see SoftwareQuadTest).
TEST(PrescaledCopyAndTurned, APictureWithACopyIsStillDrawnTurned) {
    Resources resources{FENDRY_SOURCE_DIR "/assets"};
    const Sprite* card = resources.GetSprite("AppElements/Cards/Pack0");
    ASSERT_NE(card, nullptr);
    Target ours(resources, true);
    Target sdl(resources, false);
    ASSERT_TRUE(ours.painter && sdl.painter) << SDL_GetError();
    DrawList upright;
    upright.AddRect({0, 0, kWidth, kHeight}, {0.1f, 0.4f, 0.3f, 1});
    upright.AddQuad(DrawList::QuadOf({13, 20, 100, 140}), card, kPlain);
    DrawList both = upright;
    // Turned by 17 degrees about (80, 170), 90 x 126 pixels.
    DrawList::Quad turned;
    const Vec2 local[4] = {{-45, -63}, {45, -63}, {45, 63}, {-45, 63}};
    const float c = std::cos(17 * 3.14159265f / 180), s = std::sin(17 * 3.14159265f / 180);
    for (int i = 0; i < 4; ++i)
        turned.corner[i] = {80 + local[i].x * c - local[i].y * s, 170 + local[i].x * s + local[i].y * c};
    both.AddQuad(turned, card, kPlain);
    const std::pair<const DrawList*, int> frames[] = {{&upright, 0}, {&upright, 0}, {&both, 2}, {&both, 2}};
    for (const auto& [list, rounding] : frames) {
        ours.painter->Paint(*list, {0, 0, 0, 1});
        sdl.painter->Paint(*list, {0, 0, 0, 1});
        SDL_RenderFlush(ours.renderer.get());
        SDL_RenderFlush(sdl.renderer.get());
        EXPECT_LE(LargestDifference(*ours.surface, *sdl.surface), rounding);
    }
    // The turned card is there: its centre is not the fill under it.
    const auto* centre =
        static_cast<const uint8_t*>(ours.surface->pixels) + 170 * ours.surface->pitch + 80 * 4;
    const auto* fill = static_cast<const uint8_t*>(ours.surface->pixels) + 230 * ours.surface->pitch + 4 * 4;
    EXPECT_NE(std::memcmp(centre, fill, 4), 0);
    EXPECT_EQ(ours.painter->ScaledCopyCount(), 1u);
}

constexpr Rect kNoClip{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Pictures, PrescaledCopy,
    ::testing::Values(
        ScaledCase{"backdrop_enlarged_to_the_screen",
                   "UI/Background",
                   {0, 0, kWidth, kHeight},
                   kPlain,
                   kNoClip,
                   true},
        ScaledCase{"card_shrunk", "AppElements/Cards/Pack0", {13, 20, 100, 140}, kPlain, kNoClip, true},
        ScaledCase{"felt_squashed", "UI/Table", {5, 90, 150, 60}, kPlain, kNoClip, true},
        ScaledCase{"icon_enlarged", "UI/Icons/Back", {20, 60, 131, 131}, kPlain, kNoClip, true},
        ScaledCase{"tinted_and_translucent",
                   "AppElements/Cards/Pack1",
                   {30, 40, 90, 126},
                   {1, 0.5f, 0.4f, 0.6f},
                   kNoClip,
                   true},
        ScaledCase{"inside_its_clip_region",
                   "AppElements/Cards/Pack2",
                   {30, 40, 90, 126},
                   kPlain,
                   {20, 30, 120, 150},
                   true},
        ScaledCase{"reaching_out_of_the_screen",
                   "AppElements/Cards/Pack2",
                   {-20, 150, 100, 140},
                   kPlain,
                   kNoClip,
                   false},
        ScaledCase{"cut_by_its_clip_region",
                   "AppElements/Cards/Pack2",
                   {30, 40, 90, 126},
                   kPlain,
                   {50, 60, 60, 60},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
