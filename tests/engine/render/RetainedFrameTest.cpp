// The painter keeps the still bottom of a frame as a picture and draws only
// what lies above it. A run of frames, each changing one thing of a small
// table scene, is painted twice, with the kept picture and without it: every
// frame must come out byte for byte the same, and the picture must be used
// where the change lies above it and given up where it lies under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/render/SdlPainter.h"
#include "engine/render/TextLayout.h"
#include "tests/engine/render/PainterTarget.h"

namespace engine {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 240;

// The painter draws into its surface, as the headless backend's does, with
// its kept picture on or off.
struct Target : PainterTarget {
    Target(Resources& resources, bool retain) : PainterTarget(resources, kWidth, kHeight, true) {
        if (painter) painter->SetRetainStill(retain);
    }
};

DrawList::Quad Turned(Vec2 centre, Vec2 half, float degrees) {
    const float a = degrees * 3.14159265f / 180;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    DrawList::Quad q;
    for (int i = 0; i < 4; ++i)
        q.corner[i] = {centre.x + local[i].x * c - local[i].y * s,
                       centre.y + local[i].x * s + local[i].y * c};
    return q;
}

// What a frame shows: a backdrop, a clipped deck, a label and a dimmed
// cover, then a card in flight inside a clip region of its own.
struct Scene {
    Color background{0.05f, 0.05f, 0.1f, 1};
    Color backdropTint{1, 1, 1, 1};
    Rect deckClip{8, 8, 144, 200};
    float underAngle = 20;
    std::string underSprite = "AppElements/Cards/Pack0";
    bool extraDeckCard = false;
    std::string label = "Round 4";
    Color cover{0.04f, 0.03f, 0.09f, 0.78f};
    Rect flightClip{0, 30, 160, 180};
    Vec2 flying{80, 120};
    float flyingAngle = 10;
    bool topBadge = false;
};

class RetainedFrameTest : public ::testing::Test {
protected:
    void Build(const Scene& scene, DrawList& list) {
        list.Clear();
        list.AddRect({0, 0, kWidth, kHeight}, {0.1f, 0.1f, 0.2f, 1});
        list.AddQuad(DrawList::QuadOf({0, 0, kWidth, kHeight}), Picture("UI/Background"), scene.backdropTint);
        list.PushClip(scene.deckClip);
        list.AddQuad(Turned({60, 80}, {30, 42}, scene.underAngle), Picture(scene.underSprite), {1, 1, 1, 1});
        list.AddQuad(Turned({100, 110}, {30, 42}, -35), Picture("AppElements/Cards/Pack1"), {1, 1, 1, 1});
        if (scene.extraDeckCard)
            list.AddQuad(Turned({70, 150}, {30, 42}, 60), Picture("AppElements/Cards/Pack2"), {1, 1, 1, 1});
        list.PopClip();
        if (scene.label != layoutText) {
            layout = LayoutText(resources, scene.label, {140, 40}, TextStyle{});
            layoutText = scene.label;
        }
        list.AddText(DrawList::QuadOf({10, 200, layout.bounds.w, layout.bounds.h}), layout,
                     {1, 0.8f, 0.3f, 1});
        list.AddRect({0, 0, kWidth, kHeight}, scene.cover);
        list.PushClip(scene.flightClip);
        list.AddQuad(Turned(scene.flying, {40, 56}, scene.flyingAngle), Picture("AppElements/Cards/Pack2"),
                     {1, 1, 1, 1});
        list.PopClip();
        if (scene.topBadge)
            list.AddQuad(DrawList::QuadOf({120, 8, 32, 32}), Picture("UI/Circle"), {1, 1, 1, 0.5f});
    }

    const Sprite* Picture(const std::string& path) {
        const Sprite* sprite = resources.GetSprite(path);
        EXPECT_NE(sprite, nullptr) << path;
        return sprite;
    }

    // Where the two surfaces differ, or empty.
    static std::string Difference(SDL_Surface& a, SDL_Surface& b) {
        int differing = 0;
        std::ostringstream first;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto* p = static_cast<const uint8_t*>(a.pixels) + y * a.pitch + x * 4;
                const auto* q = static_cast<const uint8_t*>(b.pixels) + y * b.pitch + x * 4;
                if (std::memcmp(p, q, 4) == 0) continue;
                if (differing++ == 0)
                    first << " first at (" << x << ", " << y << "): " << +p[0] << ',' << +p[1] << ',' << +p[2]
                          << ',' << +p[3] << " against " << +q[0] << ',' << +q[1] << ',' << +q[2] << ','
                          << +q[3];
            }
        }
        return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ;" + first.str();
    }

    Resources resources{FENDRY_SOURCE_DIR "/assets"};
    TextLayout layout;
    std::string layoutText;
};

TEST_F(RetainedFrameTest, FramesMatchDrawingEverythingWhateverChanges) {
    Target kept(resources, true);
    Target drawn(resources, false);
    ASSERT_TRUE(kept.painter && drawn.painter) << SDL_GetError();

    // Each frame changes the scene left by the one before. reuses: whether
    // the frame starts from a kept picture, that is whether the last frame
    // kept one (of the commands it shared with the frame before it) and this
    // frame's change lies above it.
    struct Step {
        const char* what;
        void (*change)(Scene&);
        bool reuses;
    };
    const Step steps[] = {
        {"the first frame", [](Scene&) {}, false},
        {"the same frame again", [](Scene&) {}, false},
        {"the card in flight moves", [](Scene& s) { s.flying.y = 117; }, false},
        {"it moves and turns on", [](Scene& s) { s.flyingAngle = 8; }, true},
        {"it leaves its clip region",
         [](Scene& s) {
             s.flying = {40, 60};
         },
         true},
        {"a badge appears above it", [](Scene& s) { s.topBadge = true; }, true},
        {"the card under the cover turns", [](Scene& s) { s.underAngle = 28; }, false},
        {"the card in flight moves over it",
         [](Scene& s) {
             s.flying = {60, 90};
         },
         true},
        {"the card under the cover shows another picture",
         [](Scene& s) { s.underSprite = "AppElements/Cards/Pack-1"; }, false},
        {"a deck card is dealt on top of the deck", [](Scene& s) { s.extraDeckCard = true; }, true},
        {"the card in flight moves again",
         [](Scene& s) {
             s.flying = {64, 96};
         },
         true},
        {"the label's text changes", [](Scene& s) { s.label = "Round 5"; }, false},
        {"the cover darkens", [](Scene& s) { s.cover.a = 0.9f; }, true},
        {"the deck's clip region narrows", [](Scene& s) { s.deckClip.w = 100; }, false},
        {"the backdrop is tinted", [](Scene& s) { s.backdropTint.g = 0.6f; }, false},
        {"the dealt card is taken away", [](Scene& s) { s.extraDeckCard = false; }, false},
        {"the card in flight moves once more",
         [](Scene& s) {
             s.flying = {70, 104};
         },
         true},
        {"the badge goes", [](Scene& s) { s.topBadge = false; }, true},
        {"the background colour changes", [](Scene& s) { s.background.r = 0.3f; }, false},
        {"the card in flight moves after it", [](Scene& s) { s.flying.x = 72; }, false},
        {"and moves on", [](Scene& s) { s.flying.x = 76; }, true},
        {"the card in flight is hidden by an empty clip",
         [](Scene& s) {
             s.flightClip = {0, 0, 0, 0};
         },
         false},
        {"and shows again",
         [](Scene& s) {
             s.flightClip = {0, 30, 160, 180};
         },
         true},
    };
    Scene scene;
    DrawList list;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(scene);
        Build(scene, list);
        kept.painter->Paint(list, scene.background);
        drawn.painter->Paint(list, scene.background);
        SDL_RenderFlush(kept.renderer.get());
        SDL_RenderFlush(drawn.renderer.get());
        EXPECT_EQ(Difference(*kept.surface, *drawn.surface), "");
        EXPECT_EQ(kept.painter->RetainedCommands() > 0, step.reuses)
            << kept.painter->RetainedCommands() << " of " << list.Size() << " commands from the kept picture";
        EXPECT_EQ(drawn.painter->RetainedCommands(), 0u);
    }
}

// A still bottom that paints little of the screen is not worth a copy of the
// whole screen: those frames draw everything.
TEST_F(RetainedFrameTest, ASmallStillBottomIsDrawnNotCopied) {
    Target kept(resources, true);
    ASSERT_TRUE(kept.painter) << SDL_GetError();
    DrawList list;
    for (int frame = 0; frame < 3; ++frame) {
        list.Clear();
        list.AddRect({10, 10, 40, 40}, {1, 0, 0, 1});
        list.AddQuad(Turned({80, 120}, {40, 56}, static_cast<float>(frame * 5)),
                     Picture("AppElements/Cards/Pack0"), {1, 1, 1, 1});
        kept.painter->Paint(list, {0, 0, 0, 1});
        EXPECT_EQ(kept.painter->RetainedCommands(), 0u) << "frame " << frame;
    }
}

// After the first frame of a new screen the painter gives back what only
// the screen before drew, keeps what the new one draws (also what lies under
// its kept picture, drawn from it), and draws the old screen again as a
// painter that never forgot anything does.
TEST_F(RetainedFrameTest, ANewScreenKeepsOnlyWhatItDraws) {
    Target ours(resources, true);
    Target fresh(resources, true);
    ASSERT_TRUE(ours.painter && fresh.painter) << SDL_GetError();
    DrawList table;
    Build(Scene{}, table);
    DrawList menu;
    menu.AddQuad(DrawList::QuadOf({0, 0, kWidth, kHeight}), Picture("UI/Background"), {1, 1, 1, 1});
    menu.AddQuad(DrawList::QuadOf({20, 20, 96, 96}), Picture("UI/Circle"), {1, 1, 1, 1});
    menu.AddQuad(Turned({100, 150}, {20, 20}, 30), Picture("UI/Icons/Back"), {1, 1, 1, 1});

    ours.painter->Paint(table, {0, 0, 0, 1});
    const size_t tableTextures = ours.painter->TextureCount();
    for (int frame = 0; frame < 3; ++frame) ours.painter->Paint(menu, {0, 0, 0, 1});
    ASSERT_GT(ours.painter->RetainedCommands(), 0u) << "the menu's last frame came from its kept picture";
    ours.painter->ForgetUnused(menu);
    // The circle (at its own size) and the turned icon; the backdrop is drawn
    // from its scaled copy.
    EXPECT_EQ(ours.painter->TextureCount(), 2u) << "of " << tableTextures << " + 2";
    EXPECT_EQ(ours.painter->ScaledCopyCount(), 1u);

    for (const DrawList* list : {&menu, &table, &table}) {
        ours.painter->Paint(*list, {0, 0, 0, 1});
        fresh.painter->Paint(*list, {0, 0, 0, 1});
        SDL_RenderFlush(ours.renderer.get());
        SDL_RenderFlush(fresh.renderer.get());
        EXPECT_EQ(Difference(*ours.surface, *fresh.surface), "");
    }
}

}  // namespace
}  // namespace engine
