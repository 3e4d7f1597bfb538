// The game's icon for a phone's home screen and the browser's install
// prompt: a fan of three face-down cards in pack hues on the night
// background, the front one the cream card face with a gold star. Drawn in a
// 1 x 1 square (scaled to each size), so every size shows the same picture.
#pragma once

#include <string>
#include <vector>

#include "tools/sprites/Canvas.h"
#include "tools/sprites/Emblems.h"
#include "tools/sprites/Palette.h"

namespace sprites {

struct AppIconEntry {
    std::string file;  // under web/icons/
    int size;
    // Full-bleed: the phone cuts its own shape (a maskable icon, or the
    // rounded square iOS puts on an apple-touch-icon), so the background
    // fills the square and the cards keep inside the middle 80 % circle.
    bool fullBleed;
};

inline std::vector<AppIconEntry> AppIconEntries() {
    return {{"icon-192", 192, false},
            {"icon-512", 512, false},
            {"icon-maskable-512", 512, true},
            {"apple-touch-icon", 180, true}};
}

inline Canvas AppIcon(int size, bool fullBleed) {
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    const Sdf square =
        fullBleed ? Rect(-2, -2, s + 2, s + 2) : Rect(0.04f * s, 0.04f * s, 0.96f * s, 0.96f * s, 0.2f * s);
    c.Fill(square, VerticalGradient(palette::kNightTop, palette::kNightBottom, 0, s));
    // A warm glow behind the fan, as of a lamp over the table.
    c.Fill(Circle({0.5f * s, 0.52f * s}, 0.2f * s), Flat(WithAlpha(palette::kAccent, 0.28f)), 0.3f * s);

    // The cards fit the safe circle of a maskable icon (radius 0.4) whole;
    // the plain icon shows them a little larger.
    const float k = fullBleed ? 1.15f : 1.3f;
    const Vec2 pivot{0.5f * s, (0.5f + 0.22f * k) * s};
    const Vec2 half{0.15f * k * s, 0.21f * k * s};
    const float radius = 0.035f * k * s;
    auto cardAt = [&](float angle) {
        Sdf body = Box({0, -0.2f * k * s}, half, radius);
        return Place(body, pivot, 1, angle);
    };
    struct Fanned {
        float angle;
        Rgba colour;
    };
    const Fanned back[] = {{-0.42f, PackHue(2)}, {0.42f, PackHue(0)}, {0.0f, PackHue(1)}};
    for (const Fanned& f : back) {
        const Sdf card = cardAt(f.angle);
        c.Fill(Offset(card, 0.012f * s), Flat(WithAlpha(palette::kShadow, 0.45f)), 0.03f * s);
        c.Fill(card, f.colour);
        c.Fill(Stroke(Offset(card, -0.022f * k * s), 0.008f * k * s), WithAlpha(palette::kFace, 0.8f));
    }
    // The front card, turned over: the face and a gold star on it.
    const float turn = 0.16f;
    const Sdf face = Place(Box({0, -0.16f * k * s}, half, radius), pivot, 1, turn);
    c.Fill(Offset(face, 0.012f * s), Flat(WithAlpha(palette::kShadow, 0.5f)), 0.03f * s);
    c.Fill(face, palette::kFace);
    const Vec2 starAt = pivot + Rotated({0, -0.16f * k * s}, turn);
    c.Fill(Place(StarEmblem(), starAt, 0.09f * k * s, turn), palette::kGold);
    c.Fill(Stroke(Place(StarEmblem(), starAt, 0.09f * k * s, turn), 0.006f * k * s), Hex(0xB8730F));
    if (!fullBleed) c.Clip(square);
    return c;
}

}  // namespace sprites
