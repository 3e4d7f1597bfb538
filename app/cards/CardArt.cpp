#include "app/cards/CardArt.h"

#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "engine/render/Resources.h"

namespace cards {

std::string CardBackPath(int mode) {
    if (const engine::Sprite* back = GameData::GetCardBackSprite(mode)) return back->Path();
    return "AppElements/Cards/Pack" + std::to_string(mode);
}

std::string PackIconPath(int mode, engine::Resources& resources) {
    const std::string n = std::to_string(mode);
    if (GameData::Soft()) {
        const std::string soft = "AppElements/Cards/softcard" + n;
        if (resources.GetSprite(soft)) return soft;
    }
    return "AppElements/Cards/card" + n;
}

engine::Color PackHue(int mode) {
    const std::uint32_t hex = LookOf(mode).hue;
    return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, 1};
}

}  // namespace cards
