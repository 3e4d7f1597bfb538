// Card backs, the card face and its band, and the pack emblems as icons.
// Backs and face share one outline so a card turning over keeps its shape:
// a 292 x 407 body with 20-pixel corners (7 % of the width), inset in the
// 300 x 420 sprite to leave room for its soft shadow below. The face's
// corners fit a 24-pixel nine-part slice.
#pragma once

#include "tools/sprites/Canvas.h"
#include "tools/sprites/Emblems.h"
#include "tools/sprites/Palette.h"

namespace sprites {

namespace card {
constexpr int kWidth = 300, kHeight = 420;
constexpr float kLeft = 4, kTop = 3, kRight = 296, kBottom = 410, kRadius = 20;
inline Sdf Body(float inset = 0) {
    return Rect(kLeft + inset, kTop + inset, kRight - inset, kBottom - inset,
                std::max(kRadius - inset, 2.0f));
}
inline Vec2 Centre() {
    return {(kLeft + kRight) / 2, (kTop + kBottom) / 2};
}
}  // namespace card

// The soft shadow a card casts on the table, a little below it.
inline void CardShadow(Canvas& c) {
    // Its corners are tighter than the card's so that, blurred, they still end
    // inside the face's 24-pixel slice.
    Sdf below = Rect(card::kLeft + 3, card::kTop + 6, card::kRight - 3, card::kBottom + 4, 11.5f);
    c.Fill(Offset(below, -1.5f), Flat(WithAlpha(palette::kShadow, 0.75f)), 10);
}

struct BackStyle {
    Rgba base;           // the card's colour
    Rgba deep;           // a deeper tone of it: pattern and large emblem
    Sdf motif;           // emblem of radius ~1
    float pattern;       // how far the pattern stands out from the body (CIE76 Delta E)
    bool ruled = false;  // paper: ruled lines instead of repeated emblems
};

constexpr float kMedallionRadius = 72;

// A card back: the body lit a touch from above, a pattern of whole small
// emblems, a thin inner border, and the large emblem on a cream medallion.
inline Canvas CardBack(const BackStyle& s) {
    using namespace card;
    Canvas c(kWidth, kHeight);
    CardShadow(c);
    Rgba top = Mix(s.base, palette::kWhite, 0.1f), bottom = Mix(s.base, s.deep, 0.12f);
    c.Fill(Body(), VerticalGradient(top, bottom, kTop, kBottom));

    const Vec2 mid = Centre();
    // Light bodies take a deep border; on strong ones a cream line reads better.
    const bool light = ToLab(s.base).l > 80;
    const Rgba border = light ? WithAlpha(s.deep, 0.55f) : WithAlpha(palette::kFace, 0.85f);
    // The same faintness on every body, light or strong.
    const Rgba patternColour =
        Toward(s.base, s.deep, [&](Rgba c) { return DeltaE(ToLab(c), ToLab(s.base)) >= s.pattern; });
    const Sdf field = Body(20);
    if (s.ruled) {
        Sdf lines = Repeat(Rect(-200, -0.9f, 200, 0.9f), mid, {400, 22}, false);
        c.Fill(Intersect(Subtract(field, Circle(mid, kMedallionRadius + 10)), lines),
               WithAlpha(Hex(0x9DB3D1), 0.55f));
        c.Fill(Intersect(field, Rect(58, 0, 60, kHeight)), WithAlpha(Hex(0xE59A94), 0.7f));
    } else {
        const float size = 10, cell = 38;
        auto keep = [=](Vec2 centre) {
            return field(centre) < -size - 1 && Length(centre - mid) > kMedallionRadius + size + 8;
        };
        c.Fill(Repeat(Place(s.motif, {0, 0}, size), mid, {cell, cell * 0.866f}, true, keep), patternColour);
    }

    c.Fill(Stroke(Body(11), 2.5f), border);
    c.Fill(Circle(mid, kMedallionRadius), Flat(WithAlpha(palette::kShadow, 0.25f)), 6);
    c.Fill(Circle(mid, kMedallionRadius), palette::kFace);
    c.Fill(Stroke(Circle(mid, kMedallionRadius - 7), 2.5f), WithAlpha(light ? s.deep : s.base, 0.6f));
    c.Fill(Place(s.motif, mid, 46), s.deep);
    return c;
}

inline Canvas PackBack(int pack, bool soft) {
    Rgba hue = PackHue(pack), deep = PackDeep(pack);
    if (!soft) return CardBack({hue, deep, PackEmblem(pack), 9});
    // The soft emblem stays as light as still reads on the cream medallion.
    Rgba emblem = Toward(hue, deep, [](Rgba c) { return Contrast(c, palette::kFace) >= 2.6f; });
    return CardBack({PackPastel(pack), emblem, PackEmblem(pack), 8});
}

// The rate-us card: gold, with stars.
inline Canvas RateBack() {
    return CardBack({palette::kGold, Hex(0xB8730F), StarEmblem(), 9});
}

// The custom card: paper white, ruled like a notebook page, with a pen.
inline Canvas CustomBack() {
    return CardBack({palette::kFace, palette::kInk, PenEmblem(), 0, true});
}

// The shared cards' choice on the pack screen: rose, with linked nodes.
inline Canvas SharedBack() {
    return CardBack({Hex(LookOf(kSharedMode).hue), Hex(0xB02F6C), ShareEmblem(), 9});
}

// The off-white face the statement is written on.
inline Canvas CardFace() {
    Canvas c(card::kWidth, card::kHeight);
    CardShadow(c);
    c.Fill(card::Body(), palette::kFace);
    return c;
}

// The face's top band in white, tinted per pack; it lies over the face's top.
// Drawn with the face's 24-pixel slice, its corners follow the face's at any
// card size (stretched whole, they would grow with it and leave a sliver).
inline Canvas CardFaceBand() {
    Canvas c(card::kWidth, 60);
    Sdf top = Rect(card::kLeft, card::kTop, card::kRight, 60 + card::kRadius, card::kRadius);
    c.Fill(Intersect(top, Rect(0, 0, card::kWidth, 60)), palette::kWhite);
    return c;
}

// A pack's emblem alone, in its hue or pastel, lit from above, with a thin
// rim of the deep tone so it also holds on light backgrounds.
inline Canvas PackIcon(int pack, bool soft) {
    Canvas c(128, 128);
    Rgba hue = PackHue(pack);
    Rgba fill = soft ? PackPastel(pack) : hue;
    Sdf emblem = Place(PackEmblem(pack), {64, 64}, 56);
    c.Fill(Offset(emblem, 1.5f), PackDeep(pack));
    c.Fill(emblem,
           VerticalGradient(Mix(fill, palette::kWhite, 0.15f), Mix(fill, PackDeep(pack), 0.12f), 8, 120));
    return c;
}

}  // namespace sprites
