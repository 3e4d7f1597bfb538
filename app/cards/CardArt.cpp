/*
 * Maps a card mode to its pictures and hue. Both paths prefer a sprite that exists and otherwise
 * fall back to a name built from the mode, without checking that one.
 */
#include "app/cards/CardArt.h"

#include "app/data/GameData.h"
#include "engine/Engine.h"
#include "engine/render/Resources.h"

namespace cards {

std::string CardBackPath(int mode) {
    if (const engine::Sprite* back = GameData::GetCardBackSprite(mode)) return back->Path();
    return "AppElements/Cards/Pack" + std::to_string(mode);
}

std::string PackIconPath(int mode) {
    const std::string n = std::to_string(mode);
    // In soft mode, pack 2 tries softcard2 first and falls back to card2.
    if (GameData::Soft()) {
        const std::string soft = "AppElements/Cards/softcard" + n;
        if (engine::Engine::Current().GetResources().GetSprite(soft)) return soft;
    }
    return "AppElements/Cards/card" + n;
}

engine::Color PackHue(int mode) {
    // Splits 0xRRGGBB into channels from 0 to 1: 0xF26B5B gives 242, 107 and 91, so about 0.95,
    // 0.42 and 0.36.
    const auto rgb = [](unsigned hex) {
        return engine::Color{((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f,
                             (hex & 0xFF) / 255.0f, 1};
    };
    switch (mode) {
        case -2:
            return rgb(0x5A5670);
        case -1:
            return rgb(0xFFC94A);
        case 0:
            return rgb(0xF26B5B);
        case 1:
            return rgb(0xF2A93B);
        case 2:
            return rgb(0x2BB3A3);
        case 3:
            return rgb(0x8E6CEF);
        default:
            return rgb(0xA6D14B);
    }
}

}  // namespace cards
