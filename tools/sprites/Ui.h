// Backgrounds, widget shapes and flags. Widget shapes are white so that an
// image's colour tints them; nine-part sprites keep their curves inside the
// slice their layouts use.
#pragma once

#include "tools/sprites/Canvas.h"
#include "tools/sprites/Palette.h"

namespace sprites {

// Ink blue at the top to plum at the bottom, a little darker at the sides.
inline Canvas Background() {
    Canvas c(270, 480);
    c.Fill(Rect(-10, -10, 280, 490), VerticalGradient(palette::kNightTop, palette::kNightBottom, 0, 480));
    Sdf inner = Rect(20, 0, 250, 480, 0);
    c.Fill(Subtract(Rect(-10, -10, 280, 490), Offset(inner, 40)), Flat(WithAlpha(Hex(0x0B0818), 0.35f)), 120);
    return c;
}

// Felt: plum-violet cloth, lit warmly in the middle, with a faint grain of
// fibres so cards read as lying on something.
inline Canvas Table() {
    const int w = 540, h = 960;
    Canvas c(w, h);
    Rgba felt = Hex(0x33244F), lit = Hex(0x45305F), edge = Hex(0x211735);
    Paint cloth = [=](Vec2 p) {
        float dx = (p.x - w / 2.0f) / (w * 0.75f), dy = (p.y - h * 0.45f) / (h * 0.7f);
        float light = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        Rgba base = Mix(Mix(edge, felt, SmoothStep(0.0f, 0.45f, light)), lit, SmoothStep(0.4f, 1.0f, light));
        // Grain: fine noise stretched a little along one direction, like fibres.
        float grain =
            Noise({p.x * 0.9f, p.y * 0.35f}, 3) * 0.6f + Noise({p.x * 0.3f + 17, p.y * 0.9f}, 5) * 0.4f;
        float fleck = Hash(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2), 9);
        float shade = (grain - 0.5f) * 0.05f + (fleck - 0.5f) * 0.025f;
        return Rgba{std::clamp(base.r + shade, 0.0f, 1.0f), std::clamp(base.g + shade, 0.0f, 1.0f),
                    std::clamp(base.b + shade, 0.0f, 1.0f), 1};
    };
    c.Fill(Rect(-1, -1, w + 1, h + 1), cloth);
    return c;
}

constexpr float kWidgetRadius = 20;

inline Canvas Rounded() {
    Canvas c(96, 96);
    c.Fill(Rect(1, 1, 95, 95, kWidgetRadius), palette::kWhite);
    return c;
}

inline Canvas RoundedOutline() {
    Canvas c(96, 96);
    c.Fill(Stroke(Rect(3, 3, 93, 93, kWidgetRadius - 2), 4), palette::kWhite);
    return c;
}

inline Canvas Disc() {
    Canvas c(96, 96);
    c.Fill(Circle({48, 48}, 47), palette::kWhite);
    return c;
}

// A soft dark shadow whose whole falloff lies inside the 48-pixel slice.
inline Canvas Shadow() {
    Canvas c(128, 128);
    c.Fill(Rect(26, 26, 102, 102, 14), Flat(WithAlpha(palette::kShadow, 0.6f)), 44);
    return c;
}

// A soft white glow: a bright core fading out smoothly to the edge.
inline Canvas Glow() {
    Canvas c(128, 128);
    Paint light = [](Vec2 p) {
        float r = Length(p - Vec2{64, 64}) / 62;
        float a = std::exp(-r * r * 4.5f) * (1 - SmoothStep(0.8f, 1.0f, r));
        float core = 1 - SmoothStep(0.0f, 0.32f, r);
        return Rgba{1, 1, 1, std::clamp(a * 0.85f + core * 0.15f, 0.0f, 1.0f)};
    };
    c.Fill(Circle({64, 64}, 64), light);
    return c;
}

// The card view's small lights: a glow that is never opaque, so a light
// tinted in a pure colour shows as that colour mixed with what it lies on
// (at most 45 % of it at the centre), never the pure colour itself.
inline Canvas SoftLight() {
    Canvas c(128, 128);
    Paint light = [](Vec2 p) {
        float r = Length(p - Vec2{64, 64}) / 62;
        float a = std::exp(-r * r * 3.5f) * (1 - SmoothStep(0.75f, 1.0f, r));
        return Rgba{1, 1, 1, std::clamp(a * 0.45f, 0.0f, 1.0f)};
    };
    c.Fill(Circle({64, 64}, 64), light);
    return c;
}

// The busy mark: a ring of dots growing and brightening towards the head,
// so its turning reads at a glance.
inline Canvas Spinner() {
    Canvas c(128, 128);
    const int dots = 10;
    for (int i = 0; i < dots; ++i) {
        float t = static_cast<float>(i) / (dots - 1);
        Vec2 at = Vec2{64, 64} + Polar(46, 2 * kPi * static_cast<float>(i) / dots);
        c.Fill(Circle(at, 5 + 6 * t), WithAlpha(palette::kWhite, 0.2f + 0.8f * t));
    }
    return c;
}

// A pack's light: a warm lamp when on, an unlit socket when off.
inline Canvas Light(bool on) {
    Canvas c(64, 64);
    Vec2 m{32, 32};
    if (on) {
        c.Fill(Circle(m, 30), Flat(WithAlpha(palette::kGold, 0.45f)), 14);
        c.Fill(Circle(m, 17), palette::kGold);
        c.Fill(Circle({28, 27}, 6), Flat(WithAlpha(Hex(0xFFF4D0), 0.9f)), 5);
    } else {
        c.Fill(Circle(m, 17), Hex(0x3A3350));
        c.Fill(Stroke(Circle(m, 17), 3), Hex(0x756C8E));
    }
    return c;
}

inline Sdf TickPath(Vec2 c, float size, float width) {
    return Polyline(
        {c + Vec2{-0.42f, 0.02f} * size, c + Vec2{-0.12f, 0.32f} * size, c + Vec2{0.44f, -0.3f} * size},
        width);
}

// The pack toggle: a filled disc with the tick cut out, or an empty ring.
inline Canvas Toggle(bool on) {
    Canvas c(96, 96);
    Vec2 m{48, 48};
    if (on) {
        c.Fill(Circle(m, 44), palette::kWhite);
        c.Erase(TickPath(m, 52, 9));
    } else {
        c.Fill(Stroke(Circle(m, 41), 6), palette::kWhite);
    }
    return c;
}

// A dashboard row. Its state mark sits in the right-hand slice, so a row of
// any width keeps it; drawn at 96 units tall it keeps its exact shape too
// (a shorter row squeezes the mark's middle rows).
inline Canvas Row(bool on) {
    Canvas c(480, 96);
    Sdf shape = Rect(2, 2, 478, 94, kWidgetRadius);
    Vec2 mark{461, 48};
    if (on) {
        c.Fill(shape, palette::kWhite);
        c.Erase(TickPath(mark, 24, 5.5f));
    } else {
        c.Fill(Stroke(Rect(3, 3, 477, 93, kWidgetRadius - 1), 4), palette::kWhite);
        c.Fill(Stroke(Circle(mark, 8.5f), 3.5f), WithAlpha(palette::kWhite, 0.8f));
    }
    return c;
}

// Flags, 96 x 64 with rounded corners.
inline Canvas FlagFrame(const std::function<void(Canvas&)>& draw) {
    Canvas c(96, 64);
    draw(c);
    c.Clip(Rect(1, 1, 95, 63, 7));
    return c;
}

inline Canvas FlagFr() {
    return FlagFrame([](Canvas& c) {
        c.Fill(Rect(-1, -1, 33, 65), Hex(0x0055A4));
        c.Fill(Rect(32, -1, 64, 65), palette::kWhite);
        c.Fill(Rect(64, -1, 97, 65), Hex(0xEF4135));
    });
}

// The Union flag on a 3 : 2 field: counterchanged saltires (the broad white
// above the red in the hoist, the red above in the fly), the white-edged
// red cross over them.
inline Canvas FlagEn() {
    return FlagFrame([](Canvas& c) {
        const float w = 96, h = 64, u = h / 30;  // the flag's measures come in thirtieths of its height
        const Rgba blue = Hex(0x012169), red = Hex(0xC8102E);
        c.Fill(Rect(-1, -1, w + 1, h + 1), blue);
        Vec2 mid{w / 2, h / 2};
        Vec2 diag = Vec2{w, h} * (1 / Length({w, h}));
        Sdf saltireDistance = [=](Vec2 p) {
            Vec2 q = p - mid;
            float d1 = std::abs(Cross(diag, q)), d2 = std::abs(Cross({diag.x, -diag.y}, q));
            return std::min(d1, d2);
        };
        c.Fill([=](Vec2 p) { return saltireDistance(p) - 3 * u; }, palette::kWhite);
        // The red band lies on one side of each diagonal, turning the same way round the centre.
        c.Fill(
            [=](Vec2 p) {
                Vec2 q = p - mid;
                Vec2 d{q.x >= 0 ? diag.x : -diag.x, q.y >= 0 ? diag.y : -diag.y};
                Vec2 n{d.y, -d.x};
                float s = Dot(q, n);
                float along = Dot(q, d);
                return std::max({-s, s - 2 * u, -along});
            },
            red);
        c.Fill(Union(Rect(-1, mid.y - 5 * u, w + 1, mid.y + 5 * u),
                     Rect(mid.x - 5 * u, -1, mid.x + 5 * u, h + 1)),
               palette::kWhite);
        c.Fill(Union(Rect(-1, mid.y - 3 * u, w + 1, mid.y + 3 * u),
                     Rect(mid.x - 3 * u, -1, mid.x + 3 * u, h + 1)),
               red);
    });
}

}  // namespace sprites
