// Card backs, the card face and its band, and the pack emblems as icons.
// Backs and face share one outline so a card turning over keeps its shape:
// a 292 x 408 body with 20-pixel corners (7 % of the width), inset in the
// 300 x 420 sprite to leave room for its soft shadow below. The face's
// corners fit a 24-pixel nine-part slice.
#pragma once

#include "tools/sprites/Canvas.h"
#include "tools/sprites/Emblems.h"
#include "tools/sprites/Palette.h"

namespace sprites {

namespace card {
constexpr int kWidth = 300, kHeight = 420;
constexpr float kLeft = 4, kTop = 3, kRight = 296, kBottom = 411, kRadius = 20;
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
    Sdf below = Rect(card::kLeft + 1, card::kTop + 4, card::kRight - 1, card::kBottom + 3, card::kRadius);
    c.Fill(Offset(below, -1), Flat(WithAlpha(palette::kShadow, 0.5f)), 8);
}

struct BackStyle {
    Rgba base;        // the card's colour
    Rgba pattern;     // the small repeated emblems
    Rgba border;      // the thin inner border
    Rgba medallion;   // the disc behind the large emblem
    Rgba emblem;      // the large emblem
    Sdf motif;        // emblem of radius ~1
    float motifSize;  // radius of one pattern emblem, pixels
    float cell;       // pattern spacing, pixels
};

inline Canvas CardBack(const BackStyle& s) {
    using namespace card;
    Canvas c(kWidth, kHeight);
    CardShadow(c);
    // Warm light from above: the card is a touch lighter at the top.
    Rgba top = Mix(s.base, palette::kWhite, 0.08f), bottom = Mix(s.base, palette::kInk, 0.1f);
    c.Fill(Body(), VerticalGradient(top, bottom, kTop, kBottom));

    const Vec2 mid = Centre();
    const float medallionRadius = 74;
    // The pattern fills the field inside the border and stops short of the medallion.
    Sdf field = Subtract(Body(18), Circle(mid, medallionRadius + 14));
    Sdf motif = Repeat(Place(s.motif, {0, 0}, s.motifSize), {mid.x, mid.y}, {s.cell, s.cell * 0.866f}, true);
    c.Fill(Intersect(field, motif), s.pattern);

    c.Fill(Stroke(Body(11), 2.5f), s.border);
    c.Fill(Circle(mid, medallionRadius), s.medallion);
    c.Fill(Stroke(Circle(mid, medallionRadius - 7), 2.5f), WithAlpha(s.base, 0.7f));
    c.Fill(Place(s.motif, mid, 48), s.emblem);
    return c;
}

inline Canvas PackBack(int pack, bool soft) {
    Rgba hue = PackHue(pack);
    Rgba base = soft ? Pastel(hue) : hue;
    Rgba deep = Mix(hue, palette::kInk, soft ? 0.12f : 0.3f);
    return CardBack({base, WithAlpha(soft ? Mix(base, deep, 0.35f) : Mix(base, deep, 0.45f), 1),
                     WithAlpha(palette::kFace, soft ? 0.9f : 0.8f), palette::kFace,
                     soft ? Mix(hue, deep, 0.4f) : deep, PackEmblem(pack), 9, 34});
}

// The rate-us card: gold, with stars.
inline Canvas RateBack() {
    Rgba gold = palette::kGold;
    Rgba deep = Mix(gold, Hex(0x8A4B12), 0.55f);
    return CardBack({gold, Mix(gold, deep, 0.35f), WithAlpha(palette::kFace, 0.85f), palette::kFace, deep,
                     StarEmblem(), 9, 34});
}

// The custom card: paper white, ruled like a notebook, with a pen.
inline Canvas CustomBack() {
    using namespace card;
    Canvas c = CardBack({palette::kFace, Hex(0xE6DCCB), WithAlpha(Hex(0xD9CBB4), 1), Hex(0xF1E6D3),
                         palette::kInk, PenEmblem(), 8, 36});
    return c;
}

// The off-white face the statement is written on.
inline Canvas CardFace() {
    Canvas c(card::kWidth, card::kHeight);
    CardShadow(c);
    c.Fill(card::Body(), palette::kFace);
    return c;
}

// The face's top band in white, tinted per pack; it lies over the face's top.
inline Canvas CardFaceBand() {
    Canvas c(card::kWidth, 60);
    Sdf top = Rect(card::kLeft, card::kTop, card::kRight, 60 + card::kRadius, card::kRadius);
    c.Fill(Intersect(top, Rect(0, 0, card::kWidth, 60)), palette::kWhite);
    return c;
}

// A pack's emblem alone, in its hue or pastel, with a faint darker rim so
// it also holds on light backgrounds.
inline Canvas PackIcon(int pack, bool soft) {
    Canvas c(128, 128);
    Rgba hue = PackHue(pack);
    Rgba fill = soft ? Pastel(hue) : hue;
    Sdf emblem = Place(PackEmblem(pack), {64, 64}, 56);
    c.Fill(Offset(emblem, 2.5f), Mix(hue, palette::kInk, 0.45f));
    c.Fill(emblem, fill);
    return c;
}

}  // namespace sprites
