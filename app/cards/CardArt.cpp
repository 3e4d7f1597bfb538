#include "app/cards/CardArt.h"

#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "engine/Engine.h"
#include "engine/render/Resources.h"

namespace cards {

// Chosen by the files' presence rather than their pictures: in the browser
// the card art may still be on its way, and the choice must be the one the
// whole download makes.
std::string CardBackPath(int mode) {
    const std::string path = "AppElements/Cards/Pack" + std::to_string(mode);
    if (GameData::Soft() && engine::Engine::Current().GetResources().SpriteExists(path + "Soft"))
        return path + "Soft";
    return path;
}

std::string PackIconPath(int mode, engine::Resources& resources) {
    const std::string n = std::to_string(mode);
    if (GameData::Soft()) {
        const std::string soft = "AppElements/Cards/softcard" + n;
        if (resources.SpriteExists(soft)) return soft;
    }
    return "AppElements/Cards/card" + n;
}

engine::Color PackHue(int mode) {
    const std::uint32_t hex = LookOf(mode).hue;
    return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, 1};
}

}  // namespace cards
