// What kind a card is, and one table of what each kind looks like and does,
// read by the game, the card art and the sprite tool. A card's kind travels
// as its number (`mode`), stored and posted as it stands: -2 a custom card,
// -1 the rate-us card, 0 to 4 a pack. -3 is the pack screen's choice of the
// cards another group shared by a code; they are dealt as custom cards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class CardKind {
    Custom,  // one the group wrote in the editor
    RateUs,  // offers the store page instead of like and dislike
    Pack,    // a card of the content server's packs
    Shared,  // the pack screen's choice of another group's shared cards
};

struct CardLook {
    int mode;
    CardKind kind;
    // 0xRRGGBB: the card's own hue (the face's band, the pack's back and emblem).
    std::uint32_t hue;
    // The small lights of the card view (red, green, blue from 0 to 1).
    std::array<float, 3> light;
    // The title tab's mark for a kind without a pack emblem; null for a pack.
    const char* mark;
};

// The longest card in characters: the catalogue's own limit, which is also
// what the card view is built to show (and the editor takes).
inline constexpr std::size_t kCardCharacterLimit = 240;

inline constexpr int kSharedMode = -3;
inline constexpr int kCustomMode = -2;
inline constexpr int kRateUsMode = -1;
inline constexpr int kPackCount = 5;

// Pack hues: coral, amber, teal, violet, lime. The lime is a light one: a
// deeper lime sits on top of the amber for a deuteranope.
inline constexpr std::array<CardLook, 3 + kPackCount> kCardLooks{{
    {kSharedMode, CardKind::Shared, 0xE85D9E, {1, 0.36f, 0.62f}, "UI/Icons/Share"},
    {kCustomMode, CardKind::Custom, 0x5A5670, {1, 1, 0}, "UI/Icons/Pen"},
    {kRateUsMode, CardKind::RateUs, 0xFFC94A, {0, 0, 1}, "UI/Icons/Star"},
    {0, CardKind::Pack, 0xF26B5B, {0, 0.94140625f, 0}, nullptr},
    {1, CardKind::Pack, 0xF2A93B, {0.28125f, 0.91015625f, 1}, nullptr},
    {2, CardKind::Pack, 0x2BB3A3, {1, 0, 1}, nullptr},
    {3, CardKind::Pack, 0x8E6CEF, {1, 0.44921875f, 0}, nullptr},
    {4, CardKind::Pack, 0xCBEF84, {1, 0, 0}, nullptr},
}};

// The entry of a mode; a number outside the table is read as the last pack.
constexpr const CardLook& LookOf(int mode) {
    for (const CardLook& look : kCardLooks) {
        if (look.mode == mode) return look;
    }
    return kCardLooks.back();
}

constexpr CardKind KindOf(int mode) {
    return LookOf(mode).kind;
}
