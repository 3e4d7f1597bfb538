// The game's colours as the sprites use them, and the colour-vision check
// that keeps the five pack hues apart for deuteranope players.
#pragma once

#include <array>
#include <cmath>

#include "app/data/CardKind.h"
#include "tools/sprites/Canvas.h"

namespace sprites {

namespace palette {
inline const Rgba kNightTop = Hex(0x17132B);
inline const Rgba kNightBottom = Hex(0x2A1740);
inline const Rgba kAccent = Hex(0xFF7A59);
inline const Rgba kGold = Hex(LookOf(kRateUsMode).hue);
inline const Rgba kFace = Hex(0xFFF8EC);
inline const Rgba kInk = Hex(0x1E1A2E);
inline const Rgba kWhite{1, 1, 1, 1};
inline const Rgba kShadow{0.03f, 0.02f, 0.07f, 1};
}  // namespace palette

using ::kPackCount;

// The pack hues are the game's (app/data/CardKind.h), so the drawn backs and
// the card face's band agree.
inline Rgba PackHue(int pack) {
    return Hex(LookOf(pack).hue);
}

// A deeper tone of each hue for emblems and patterns, picked by eye: mixing
// towards ink turns the amber and the lime muddy.
inline Rgba PackDeep(int pack) {
    static const std::array<Rgba, kPackCount> deep = {Hex(0xC2443A), Hex(0xC0700E), Hex(0x15857A),
                                                      Hex(0x5E3FC4), Hex(0x5E9424)};
    return deep[static_cast<size_t>(pack)];
}

// The pastel of a pack's hue for the soft packs: the same hue, lighter and
// calmer. The lime takes more white: at the same share it and the amber
// would drift together for a deuteranope (a difference of 14 instead of 18).
inline Rgba PackPastel(int pack) {
    return Mix(PackHue(pack), Hex(0xFFF6F0), pack == 4 ? 0.55f : 0.35f);
}

// The first mix from `from` towards `to` (in steps of 1 %) that satisfies
// `enough`; `to` itself when none does.
template <typename Enough>
Rgba Toward(Rgba from, Rgba to, Enough enough) {
    for (int step = 0; step <= 100; ++step) {
        Rgba c = Mix(from, to, static_cast<float>(step) / 100);
        if (enough(c)) return c;
    }
    return to;
}

struct Lab {
    float l, a, b;
};

inline float ToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// CIE L*a*b* (D65) of a linear-light sRGB colour.
inline Lab LinearToLab(float r, float g, float b) {
    float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline Lab ToLab(Rgba c) {
    return LinearToLab(ToLinear(c.r), ToLinear(c.g), ToLinear(c.b));
}

// WCAG contrast ratio between two opaque colours (1 to 21).
inline float Contrast(Rgba x, Rgba y) {
    auto luminance = [](Rgba c) {
        return 0.2126f * ToLinear(c.r) + 0.7152f * ToLinear(c.g) + 0.0722f * ToLinear(c.b);
    };
    float a = luminance(x), b = luminance(y);
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

// How a deuteranope (no green cones) sees a colour, as L*a*b*: the full-
// severity deuteranopia matrix of Machado, Oliveira and Fernandes (2009),
// applied in linear light.
inline Lab DeuteranopeLab(Rgba c) {
    float r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    float sr = clamp01(0.367322f * r + 0.860646f * g - 0.227968f * b);
    float sg = clamp01(0.280085f * r + 0.672501f * g + 0.047413f * b);
    float sb = clamp01(-0.011820f * r + 0.042940f * g + 0.968881f * b);
    return LinearToLab(sr, sg, sb);
}

// CIE76 colour difference; about 2.3 is just noticeable, above 20 colours
// read as different at a glance.
inline float DeltaE(Lab x, Lab y) {
    return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

}  // namespace sprites
