// Integer edge functions in half pixels keep coverage exact: a pixel whose
// centre lies on the edge two triangles share belongs to one of them only.
#include "engine/render/SoftwareQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// A corner in half pixels, where pixel centres (x + 0.5) are whole numbers,
// with the texel it shows.
struct Corner {
    int64_t x = 0;
    int64_t y = 0;
    int64_t u = 0;
    int64_t v = 0;
};

struct Texels {
    const uint8_t* pixels = nullptr;  // null: the tint alone
    int pitch = 0;
    int w = 0;
    int h = 0;
};

// Twice the signed area of a, b, p: positive where p lies right of a→b on
// screen (y down), that is inside a clockwise triangle.
int64_t Cross(const Corner& a, const Corner& b, int64_t px, int64_t py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The top and left edges of a clockwise triangle own the pixel centres on
// them, the others do not: -1 makes "on the edge" count as outside.
int64_t EdgeBias(const Corner& a, const Corner& b) {
    const bool topOrLeft = b.y < a.y || (b.y == a.y && b.x > a.x);
    return topOrLeft ? 0 : -1;
}

int Scale255(int value, int by) {
    return (value * by + 127) / 255;
}

void BlendPixel(uint8_t* to, const uint8_t* texel, SDL_Color tint) {
    const int alpha = texel ? Scale255(texel[3], tint.a) : tint.a;
    if (alpha == 0) return;
    const int rgb[3] = {texel ? Scale255(texel[0], tint.r) : tint.r,
                        texel ? Scale255(texel[1], tint.g) : tint.g,
                        texel ? Scale255(texel[2], tint.b) : tint.b};
    const int keep = 255 - alpha;
    for (int i = 0; i < 3; ++i) to[i] = static_cast<uint8_t>((rgb[i] * alpha + to[i] * keep + 127) / 255);
    to[3] = static_cast<uint8_t>(alpha + Scale255(to[3], keep));
}

int64_t FloorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// One edge function along a row: value at the row's first pixel centre and
// its change from one pixel to the next.
struct Edge {
    int64_t atRow = 0;
    int64_t stepX = 0;
    int64_t stepY = 0;
    int64_t bias = 0;

    // Narrows [first, last] (pixel offsets in the row) to where the edge has
    // the pixel centre inside.
    void Narrow(int64_t& first, int64_t& last) const {
        const int64_t at = atRow + bias;
        if (stepX == 0) {
            if (at < 0) last = first - 1;
        } else if (stepX > 0) {
            first = std::max(first, FloorDiv(-at + stepX - 1, stepX));
        } else {
            last = std::min(last, FloorDiv(at, -stepX));
        }
    }
};

Edge MakeEdge(const Corner& a, const Corner& b, int64_t px, int64_t py) {
    return {Cross(a, b, px, py), -(b.y - a.y) * 2, (b.x - a.x) * 2, EdgeBias(a, b)};
}

// floor(numerator / area) stepped along a row without a division per pixel.
struct Texel {
    int64_t whole = 0;
    int64_t rest = 0;  // 0 <= rest < area
    int64_t stepWhole = 0;
    int64_t stepRest = 0;

    Texel(int64_t numerator, int64_t step, int64_t area)
        : whole(FloorDiv(numerator, area)),
          rest(numerator - whole * area),
          stepWhole(FloorDiv(step, area)),
          stepRest(step - stepWhole * area) {}
    void Step(int64_t area) {
        whole += stepWhole;
        rest += stepRest;
        const int64_t carry = rest >= area ? 1 : 0;
        rest -= carry * area;
        whole += carry;
    }
};

// Texels are fetched this many pixels ahead. A turned, shrunk picture is
// read across its rows, a cache miss nearly every pixel; waiting for each
// one in turn was most of the time.
constexpr int64_t kAhead = 16;

void BlendTriangle(SDL_Surface& target, const SDL_Rect& clip, Corner a, Corner b, Corner c,
                   const Texels& picture, SDL_Color tint) {
    int64_t area = Cross(a, b, c.x, c.y);
    if (area == 0) return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const auto pixel = [](int64_t half) { return static_cast<int>(FloorDiv(half, 2)); };
    const int left = std::max(clip.x, pixel(std::min({a.x, b.x, c.x})));
    const int right = std::min(clip.x + clip.w - 1, pixel(std::max({a.x, b.x, c.x})));
    const int top = std::max(clip.y, pixel(std::min({a.y, b.y, c.y})));
    const int bottom = std::min(clip.y + clip.h - 1, pixel(std::max({a.y, b.y, c.y})));
    if (left > right || top > bottom) return;

    const int64_t x0 = 2 * int64_t{left} + 1;
    const int64_t y0 = 2 * int64_t{top} + 1;
    // Each corner's weight is the edge function of the opposite edge; the
    // texel is the weighted mean of the corners' texels, cut down.
    Edge weightA = MakeEdge(b, c, x0, y0);
    Edge weightB = MakeEdge(c, a, x0, y0);
    Edge weightC = MakeEdge(a, b, x0, y0);
    const auto mean = [&](int64_t wa, int64_t wb, int64_t wc, int64_t Corner::*t) {
        return wa * a.*t + wb * b.*t + wc * c.*t;
    };
    const int64_t stepU = mean(weightA.stepX, weightB.stepX, weightC.stepX, &Corner::u);
    const int64_t stepV = mean(weightA.stepX, weightB.stepX, weightC.stepX, &Corner::v);
    // Bytes from a texel to the one kAhead pixels further along a row, near enough.
    const auto ahead = static_cast<uintptr_t>(static_cast<intptr_t>(kAhead * stepU / area) * 4 +
                                              static_cast<intptr_t>(kAhead * stepV / area) * picture.pitch);
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    for (int y = top; y <= bottom; ++y) {
        int64_t first = 0;
        int64_t last = right - left;
        weightA.Narrow(first, last);
        weightB.Narrow(first, last);
        weightC.Narrow(first, last);
        if (first <= last) {
            const int64_t wa = weightA.atRow + first * weightA.stepX;
            const int64_t wb = weightB.atRow + first * weightB.stepX;
            const int64_t wc = weightC.atRow + first * weightC.stepX;
            Texel u(mean(wa, wb, wc, &Corner::u), stepU, area);
            Texel v(mean(wa, wb, wc, &Corner::v), stepV, area);
            uint8_t* to = static_cast<uint8_t*>(target.pixels) + static_cast<ptrdiff_t>(y) * target.pitch +
                          (left + first) * 4;
            for (int64_t x = first; x <= last; ++x, to += 4) {
                const uint8_t* texel = nullptr;
                if (picture.pixels) {
                    const auto tu = static_cast<ptrdiff_t>(std::clamp<int64_t>(u.whole, 0, picture.w - 1));
                    const auto tv = static_cast<ptrdiff_t>(std::clamp<int64_t>(v.whole, 0, picture.h - 1));
                    texel = picture.pixels + tv * picture.pitch + tu * 4;
                    u.Step(area);
                    v.Step(area);
                    // A hint only: near the texel to come is enough, and a
                    // fetch beyond the picture does no harm.
                    __builtin_prefetch(
                        reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(texel) + ahead));
                }
                // Most of a card is opaque and untinted: its texels replace the pixels.
                if (plain && texel && texel[3] == 255) {
                    std::memcpy(to, texel, 4);
                } else {
                    BlendPixel(to, texel, tint);
                }
            }
        }
        weightA.atRow += weightA.stepY;
        weightB.atRow += weightB.stepY;
        weightC.atRow += weightC.stepY;
    }
}

// Upright or mirrored; a quarter turn stays triangles.
bool AlongTheAxes(const Vec2 (&corner)[4]) {
    return corner[0].y == corner[1].y && corner[1].x == corner[2].x && corner[2].y == corner[3].y &&
           corner[3].x == corner[0].x;
}

}  // namespace

bool BlendSoftwareQuad(SDL_Surface& target, const SDL_Rect& clip, const Vec2 (&corner)[4],
                       const SDL_Surface* picture, SDL_Color tint) {
    if (target.format->format != SDL_PIXELFORMAT_RGBA32) return false;
    if (picture && picture->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    SDL_Rect inside;
    const SDL_Rect whole{0, 0, target.w, target.h};
    if (!SDL_IntersectRect(&clip, &whole, &inside)) return true;  // nothing of it shows

    // Far beyond any screen (or not a number): left to SDL, which clips it.
    constexpr float kReach = 1 << 20;
    for (const Vec2& p : corner) {
        if (!(std::abs(p.x) < kReach && std::abs(p.y) < kReach)) return false;
    }

    // SDL draws a quad that lies along the axes as a rectangle copy or fill,
    // which filters and picks texels by other rules than its triangles.
    if (AlongTheAxes(corner)) return false;

    Texels texels;
    if (picture)
        texels = {static_cast<const uint8_t*>(picture->pixels), picture->pitch, picture->w, picture->h};
    // The picture's corners map to its corner texels, the far ones at w - 1
    // and h - 1, and the quad's are cut to whole pixels, as in the software
    // renderer's triangles.
    const int64_t lastU = std::max(0, texels.w - 1);
    const int64_t lastV = std::max(0, texels.h - 1);
    const int64_t u[4] = {0, lastU, lastU, 0};
    const int64_t v[4] = {0, 0, lastV, lastV};
    Corner at[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = {2 * static_cast<int64_t>(corner[i].x), 2 * static_cast<int64_t>(corner[i].y), u[i], v[i]};
    }
    BlendTriangle(target, inside, at[0], at[1], at[2], texels, tint);
    BlendTriangle(target, inside, at[0], at[2], at[3], texels, tint);
    return true;
}

bool BlendSoftwareFill(SDL_Surface& target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color) {
    if (target.format->format != SDL_PIXELFORMAT_RGBA32) return false;
    SDL_Rect inside;
    const SDL_Rect whole{0, 0, target.w, target.h};
    SDL_Rect area;
    if (!SDL_IntersectRect(&clip, &whole, &inside) || !SDL_IntersectRect(&rect, &inside, &area)) return true;
    // SDL premultiplies the colour, then keeps (255 - a) / 255 of each
    // channel already there, cutting down both times. The four channels of a
    // pixel are worked at once, each in 16 bits of one 64-bit word: keep * v
    // stays below 2^16, and (x + 1 + (x >> 8)) >> 8 is x / 255 cut down for
    // every such x. The two parts add up to at most 255, so no lane carries.
    const uint64_t a = color.a;
    const uint64_t keep = 255 - a;
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    const auto spread = [](uint32_t p) {
        return (static_cast<uint64_t>(p) | (static_cast<uint64_t>(p) << 24)) & kLanes;
    };
    uint8_t addBytes[4] = {static_cast<uint8_t>(color.r * a / 255), static_cast<uint8_t>(color.g * a / 255),
                           static_cast<uint8_t>(color.b * a / 255), static_cast<uint8_t>(a)};
    uint32_t addWord = 0;
    std::memcpy(&addWord, addBytes, 4);
    const uint64_t add = spread(addWord);
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint8_t* to =
            static_cast<uint8_t*>(target.pixels) + static_cast<ptrdiff_t>(y) * target.pitch + area.x * 4;
        for (int x = 0; x < area.w; ++x, to += 4) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, to, 4);
            const uint64_t scaled = spread(pixel) * keep;
            const uint64_t lanes = (((scaled + kOnes + ((scaled >> 8) & kLanes)) >> 8) & kLanes) + add;
            pixel = static_cast<uint32_t>(lanes | (lanes >> 24));
            std::memcpy(to, &pixel, 4);
        }
    }
    return true;
}

}  // namespace engine
