// The painter's own quad rasteriser against SDL's software triangles: the
// same quad over the same background must give the same pixels, up to the
// rounding of the blend, or frames would change with the path that drew them.
#include "engine/render/SoftwareQuad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace engine {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 80;
// Opaque, so blending over it leaves alpha at 255, and a pixel still holding exactly these four
// values counts as untouched.
constexpr SDL_Color kBackground{30, 60, 90, 255};
constexpr SDL_Color kPlain{255, 255, 255, 255};
constexpr SDL_Rect kWhole{0, 0, kWidth, kHeight};
// The blend rounds differently from SDL's by up to this much per channel.
constexpr int kBlendRounding = 2;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// RGBA32 fixes the byte order in memory, red first and alpha last, on either endianness; the tests
// index p[0] to p[3] on the strength of that. Gives null when SDL cannot make the surface, which
// the callers must check.
SurfacePtr MakeSurface(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
}

// Rows are pitch bytes apart, which may be more than four times the width. No bounds check: x and
// y must lie on the surface.
uint8_t* PixelAt(SDL_Surface& s, int x, int y) {
    return static_cast<uint8_t*>(s.pixels) + static_cast<ptrdiff_t>(y) * s.pitch + x * 4;
}

SurfacePtr Background() {
    SurfacePtr s = MakeSurface(kWidth, kHeight);
    if (s)
        SDL_FillRect(s.get(), nullptr,
                     SDL_MapRGBA(s->format, kBackground.r, kBackground.g, kBackground.b, 255));
    return s;
}

// Every texel has its own colour: red climbs with the column, green with
// the row, blue alternates as a checker, so a texel picked one off shows.
SurfacePtr Picture(uint8_t alpha) {
    constexpr int kColumns = 16;
    constexpr int kRows = 12;
    SurfacePtr s = MakeSurface(kColumns, kRows);
    if (!s) return s;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            uint8_t* p = PixelAt(*s, x, y);
            // The largest values still fit a byte: column 15 gives 8 + 240 = 248 and row 11 gives
            // 10 + 220 = 230.
            p[0] = static_cast<uint8_t>(8 + 16 * x);
            p[1] = static_cast<uint8_t>(10 + 20 * y);
            p[2] = (x + y) % 2 ? 220 : 40;
            p[3] = alpha;
        }
    }
    return s;
}

// Corners clockwise from top-left of a size.x by size.y quad turned about its centre.
void Turned(Vec2 centre, Vec2 size, float degrees, Vec2 (&corner)[4]) {
    const float a = degrees * 3.14159265f / 180;
    // Quarter turns exact, as a caller's own upright or turned-over quad would be.
    const auto exact = [](float t) { return std::abs(t - std::round(t)) < 1e-6f ? std::round(t) : t; };
    // In float, the cosine of 90 degrees comes out near -4e-8 and is snapped to 0. At 89.99
    // degrees it is about 1.7e-4, beyond the 1e-6 limit, and stays, so that quad really is
    // slightly askew.
    const float c = exact(std::cos(a));
    const float s = exact(std::sin(a));
    const Vec2 local[4] = {{-size.x / 2, -size.y / 2},
                           {size.x / 2, -size.y / 2},
                           {size.x / 2, size.y / 2},
                           {-size.x / 2, size.y / 2}};
    // With y pointing down, positive degrees turn clockwise on screen. For a 48 by 36 quad about
    // (47.5, 40.5) at 90 degrees, the top-left corner (-24, -18) lands at (65.5, 16.5), the upper
    // right.
    for (int i = 0; i < 4; ++i) {
        corner[i] = {centre.x + local[i].x * c - local[i].y * s, centre.y + local[i].x * s + local[i].y * c};
    }
}

// The same quad through SDL_RenderGeometry on a software renderer over target.
void DrawWithSdl(SDL_Surface& target, const SDL_Rect& clip, const Vec2 (&corner)[4], SDL_Surface* picture,
                 SDL_Color tint) {
    // The ASSERTs here leave only this helper, not the test that called it; the failure is
    // recorded and the caller goes on to compare whatever the surface holds.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(&target));
    ASSERT_TRUE(renderer) << SDL_GetError();
    // Declared after the renderer so that it is destroyed first: destroying the renderer frees its
    // textures too, and the deleter must not run on one already gone.
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
    if (picture) {
        texture.reset(SDL_CreateTextureFromSurface(renderer.get(), picture));
        ASSERT_TRUE(texture) << SDL_GetError();
        // As the painter sets its textures.
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    }
    // This mode governs the quad without a picture. SDL's default is to overwrite, which would
    // lose the blend of a translucent fill.
    SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer.get(), &clip);
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {{corner[i].x, corner[i].y}, tint, {u[i], v[i]}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. The seam cases below place
    // their corners for this very split.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(SDL_RenderGeometry(renderer.get(), texture.get(), vertices, 4, indices, 6), 0)
        << SDL_GetError();
    // SDL may queue the drawing; the surface can be read only once the queue has run.
    SDL_RenderFlush(renderer.get());
}

struct Difference {
    int largest = 0;    // in channel levels
    int uncovered = 0;  // pixels one side changed from the background and the other did not
    int drawn = 0;      // pixels SDL changed
    std::string first;
};

bool IsBackground(const uint8_t* p) {
    return p[0] == kBackground.r && p[1] == kBackground.g && p[2] == kBackground.b && p[3] == kBackground.a;
}

// Walks both surfaces once. Coverage is judged by whether a pixel still equals the background, so
// a drawn pixel that happens to have that colour counts as not drawn on its side.
Difference Compare(SDL_Surface& ours, SDL_Surface& sdl) {
    Difference d;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* a = PixelAt(ours, x, y);
            const uint8_t* b = PixelAt(sdl, x, y);
            if (!IsBackground(b)) ++d.drawn;
            if (IsBackground(a) != IsBackground(b)) ++d.uncovered;
            int off = 0;
            for (int i = 0; i < 4; ++i) off = std::max(off, std::abs(a[i] - b[i]));
            if (off == 0) continue;
            // largest is still 0 only until the first differing pixel has been handled, so the
            // text describes that one and is built once.
            if (d.largest == 0) {
                std::ostringstream text;
                text << "first difference at (" << x << ", " << y << "): ours " << +a[0] << ',' << +a[1]
                     << ',' << +a[2] << ',' << +a[3] << ", SDL's " << +b[0] << ',' << +b[1] << ',' << +b[2]
                     << ',' << +b[3];
                d.first = text.str();
            }
            d.largest = std::max(d.largest, off);
        }
    }
    return d;
}

// pictureAlpha matters only when textured is set; without a picture, tint is the fill colour
// itself.
struct QuadCase {
    const char* name;
    Vec2 centre;
    Vec2 size;
    float degrees;
    bool textured;
    uint8_t pictureAlpha;
    SDL_Color tint;
    SDL_Rect clip;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name and not
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const QuadCase& c) {
    return out << c.name;
}

class SoftwareQuadMatchesSdl : public ::testing::TestWithParam<QuadCase> {};

TEST_P(SoftwareQuadMatchesSdl, SamePixelsAsSdlTriangles) {
    const QuadCase& c = GetParam();
    Vec2 corner[4];
    Turned(c.centre, c.size, c.degrees, corner);
    SurfacePtr picture = c.textured ? Picture(c.pictureAlpha) : nullptr;
    SurfacePtr ours = Background();
    SurfacePtr sdl = Background();
    ASSERT_TRUE(ours && sdl && (picture || !c.textured));

    // As the painter does: what the rasteriser turns down, SDL draws.
    if (!BlendSoftwareQuad(*ours, c.clip, corner, picture.get(), c.tint)) {
        DrawWithSdl(*ours, c.clip, corner, picture.get(), c.tint);
    }
    DrawWithSdl(*sdl, c.clip, corner, picture.get(), c.tint);

    const Difference d = Compare(*ours, *sdl);
    // Without this, a quad that missed the surface or its clip would pass, both sides being plain
    // background.
    ASSERT_GT(d.drawn, 0) << "the case shows nothing";
    EXPECT_EQ(d.uncovered, 0) << "pixels covered by one only; " << d.first;
    // Opaque, untinted texels and opaque fills replace the pixels: nothing to round.
    const bool blends =
        c.tint.a < 255 ||
        (c.textured && (c.pictureAlpha < 255 || c.tint.r < 255 || c.tint.g < 255 || c.tint.b < 255));
    // The Tinted case has alpha 210 and gets the tolerance of 2. The Fill case is coloured but
    // opaque and has no picture, so its colour is written as it stands and must match exactly.
    EXPECT_LE(d.largest, blends ? kBlendRounding : 0) << d.first;
}

// The cases go in pairs or groups around places where edge rules and sampling change: upright
// against barely turned, exact against nearly exact quarter turn, enlarged against shrunk, and
// quads hanging over the surface's sides. In Clipped the 25 by 30 clip lies wholly inside the
// turned quad, so every edge seen is the clip's and none is the quad's.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareQuadMatchesSdl,
    ::testing::Values(
        QuadCase{"ScaledUpUpright", {47.3f, 39.6f}, {64, 48}, 0, true, 255, kPlain, kWhole},
        QuadCase{"HalfDegree", {48, 40}, {64, 48}, 0.5f, true, 255, kPlain, kWhole},
        QuadCase{"Thirty", {48.4f, 40.2f}, {40, 30}, 30, true, 255, kPlain, kWhole},
        QuadCase{"FortyFive", {48, 40}, {40, 30}, 45, true, 255, kPlain, kWhole},
        QuadCase{"Ninety", {47.5f, 40.5f}, {48, 36}, 90, true, 255, kPlain, kWhole},
        QuadCase{"HalfTurn", {48.3f, 40.6f}, {48, 36}, 180, true, 255, kPlain, kWhole},
        QuadCase{"NinetyNearly", {47.5f, 40.5f}, {48, 36}, 89.99f, true, 255, kPlain, kWhole},
        QuadCase{"HundredThirtySeven", {48.7f, 39.1f}, {50, 36}, 137, true, 255, kPlain, kWhole},
        QuadCase{"ShrunkUpright", {48.2f, 40.9f}, {10, 7}, 0, true, 255, kPlain, kWhole},
        QuadCase{"ShrunkTurned", {48, 40}, {11, 8}, 20, true, 255, kPlain, kWhole},
        QuadCase{"OffTopLeft", {4.3f, 6.6f}, {50, 40}, 30, true, 255, kPlain, kWhole},
        QuadCase{"OffBottomRight", {90.2f, 76.4f}, {50, 40}, 137, true, 255, kPlain, kWhole},
        QuadCase{"Clipped", {48, 40}, {60, 44}, 45, true, 255, kPlain, {30, 20, 25, 30}},
        QuadCase{"Tinted", {48, 40}, {48, 36}, 30, true, 255, {255, 170, 90, 210}, kWhole},
        QuadCase{"HalfTransparent", {48, 40}, {48, 36}, 30, true, 128, kPlain, kWhole},
        QuadCase{"Fill", {48.5f, 40.5f}, {44, 30}, 30, false, 0, {200, 120, 40, 255}, kWhole},
        QuadCase{"HalfTransparentFill", {48, 40}, {44, 30}, 137, false, 0, {90, 200, 60, 140}, kWhole}),
    [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

// Quads with whole-pixel corners whose shared diagonal 0-2 runs through
// pixel centres, the pixels both triangles could claim.
struct SeamCase {
    const char* name;
    Vec2 corner[4];
};

std::ostream& operator<<(std::ostream& out, const SeamCase& c) {
    return out << c.name;
}

// How far p lies inside the quad's outer edges, in pixels (negative outside).
float Inside(const Vec2 (&corner)[4], Vec2 p) {
    float nearest = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = corner[i];
        const Vec2 b = corner[(i + 1) % 4];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        nearest = std::min(nearest, ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length);
    }
    return nearest;
}

class SoftwareQuadSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SoftwareQuadSeam, SharedEdgeIsBlendedOnce) {
    const SeamCase& c = GetParam();
    // Half transparent, so a second blend shows clearly: over the background's red of 30, one pass
    // gives 115 and two give 157, far beyond the tolerance of 2.
    constexpr SDL_Color kGlass{200, 40, 40, 128};
    SurfacePtr picture = MakeSurface(16, 12);
    SurfacePtr ours = Background();
    SurfacePtr sdl = Background();
    ASSERT_TRUE(picture && ours && sdl);
    // One colour throughout, so filtering between texels changes nothing and the expected result
    // does not depend on where the picture is sampled.
    SDL_FillRect(picture.get(), nullptr,
                 SDL_MapRGBA(picture->format, kGlass.r, kGlass.g, kGlass.b, kGlass.a));

    // No falling back to SDL here: the rasteriser has to accept the quad, or its own seam would go
    // untested.
    ASSERT_TRUE(BlendSoftwareQuad(*ours, kWhole, c.corner, picture.get(), kPlain));
    DrawWithSdl(*sdl, kWhole, c.corner, picture.get(), kPlain);

    const auto once = [&](uint8_t glass, uint8_t under) {
        return (glass * kGlass.a + under * (255 - kGlass.a)) / 255;
    };
    const int expected[3] = {once(kGlass.r, kBackground.r), once(kGlass.g, kBackground.g),
                             once(kGlass.b, kBackground.b)};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = PixelAt(*ours, x, y);
            // A pixel within one pixel of the outer edge may rightly be covered or not, so only
            // those further in count as gaps. The diagonal's pixels in the interior are among
            // them, which catches a seam that neither triangle claims.
            const bool deepInside = Inside(c.corner, {x + 0.5f, y + 0.5f}) > 1;
            if (IsBackground(p)) {
                ASSERT_FALSE(deepInside) << "gap at (" << x << ", " << y << ")";
                continue;
            }
            // Every pixel that was touched, at the rim too, must show exactly one blend; alpha is
            // left to the comparison with SDL below.
            for (int i = 0; i < 3; ++i) {
                ASSERT_NEAR(p[i], expected[i], kBlendRounding)
                    << "blended twice? at (" << x << ", " << y << ")";
            }
        }
    }
    // The checks above know nothing of the exact outline; this one holds the outer edges to SDL's
    // coverage.
    const Difference d = Compare(*ours, *sdl);
    EXPECT_EQ(d.uncovered, 0) << d.first;
    EXPECT_LE(d.largest, kBlendRounding) << d.first;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareQuadSeam,
    ::testing::Values(SeamCase{"SteepDiagonal", {{20, 10}, {40, 20}, {30, 40}, {10, 30}}},
                      SeamCase{"LargeSteepDiagonal", {{30, 5}, {60, 20}, {45, 50}, {15, 35}}},
                      SeamCase{"QuarterTurnDiagonal", {{60, 10}, {60, 40}, {30, 40}, {30, 10}}}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Every channel level appears under the fill, alpha included, so a rounding
// that differs from SDL's anywhere shows.
SurfacePtr Varied() {
    // The casts wrap at 256 on purpose. The factors 1, 7, 13 and 3 are odd, so each channel runs
    // through all 256 levels in any 256 pixels in a row, and the 7680 pixels hold 30 such runs. At
    // (0, 1) n is 96, which gives 96, 163, 69 and 82.
    SurfacePtr s = MakeSurface(kWidth, kHeight);
    if (!s) return s;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int n = y * kWidth + x;
            uint8_t* p = PixelAt(*s, x, y);
            p[0] = static_cast<uint8_t>(n);
            p[1] = static_cast<uint8_t>(n * 7 + 3);
            p[2] = static_cast<uint8_t>(n * 13 + 101);
            p[3] = static_cast<uint8_t>(n * 3 + 50);
        }
    }
    return s;
}

// rect may reach past the surface and past clip; only the part inside both is to be filled.
struct FillCase {
    const char* name;
    SDL_Color color;
    SDL_Rect rect;
    SDL_Rect clip;
};

std::ostream& operator<<(std::ostream& out, const FillCase& c) {
    return out << c.name;
}

class SoftwareFillMatchesSdl : public ::testing::TestWithParam<FillCase> {};

TEST_P(SoftwareFillMatchesSdl, SamePixelsAsSdlFill) {
    const FillCase& c = GetParam();
    SurfacePtr ours = Varied();
    SurfacePtr sdl = Varied();
    ASSERT_TRUE(ours && sdl) << SDL_GetError();
    // Must be true even for outside_the_clip, where there is nothing to draw: an empty fill is
    // done, not refused.
    ASSERT_TRUE(BlendSoftwareFill(*ours, c.clip, c.rect, c.color));
    {
        // The renderer draws straight into the surface, so it lives in a block of its own: flushed
        // and destroyed before the pixels are read, and well before the surface is freed.
        std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(sdl.get()));
        ASSERT_TRUE(renderer) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
        SDL_RenderSetClipRect(renderer.get(), &c.clip);
        SDL_SetRenderDrawColor(renderer.get(), c.color.r, c.color.g, c.color.b, c.color.a);
        ASSERT_EQ(SDL_RenderFillRect(renderer.get(), &c.rect), 0) << SDL_GetError();
        SDL_RenderFlush(renderer.get());
    }
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* a = PixelAt(*ours, x, y);
            const uint8_t* b = PixelAt(*sdl, x, y);
            // Unlike the quads, fills get no tolerance: all four bytes must agree, alpha included.
            ASSERT_EQ(std::memcmp(a, b, 4), 0)
                << "at (" << x << ", " << y << "): ours " << +a[0] << ',' << +a[1] << ',' << +a[2] << ','
                << +a[3] << ", SDL's " << +b[0] << ',' << +b[1] << ',' << +b[2] << ',' << +b[3];
        }
    }
    // Varied gives the same pixels each time, so a fresh one stands for the surface before the
    // fill.
    SurfacePtr before = Varied();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            changed += std::memcmp(PixelAt(*ours, x, y), PixelAt(*before, x, y), 4) != 0;
    // The fill did something wherever it should (a no-op would match SDL only if SDL drew nothing).
    EXPECT_EQ(changed > 0, c.color.a > 0 && SDL_HasIntersection(&c.rect, &c.clip)) << changed;
}

// The alphas 1 and 254 sit next to the ends of the range, where rounding shows most easily.
// nearly_opaque starts off the surface and is cut to 96 by 20 pixels. outside_the_clip is the one
// case that must change nothing, its rect and clip having no pixel in common.
INSTANTIATE_TEST_SUITE_P(
    Fills, SoftwareFillMatchesSdl,
    ::testing::Values(FillCase{"dim_cover", {0, 0, 0, 153}, kWhole, kWhole},
                      FillCase{"tinted_half", {242, 107, 91, 128}, {10, 5, 50, 40}, kWhole},
                      FillCase{"faint_white", {255, 255, 255, 1}, kWhole, kWhole},
                      FillCase{"nearly_opaque", {17, 19, 43, 254}, {-20, -10, 200, 30}, kWhole},
                      FillCase{"clipped", {40, 200, 120, 90}, kWhole, {30, 20, 25, 33}},
                      FillCase{"outside_the_clip", {40, 200, 120, 90}, {0, 0, 10, 10}, {50, 50, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
