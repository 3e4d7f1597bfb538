// Sprite paths of the card pictures, as the images of the table and the card
// view take them.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {
class Resources;
}

namespace cards {

// The back GameData::GetCardBackSprite picks for mode (the soft variant in
// soft mode when its file exists or is on its way); the ordinary path when
// neither exists, which draws nothing.
std::string CardBackPath(int mode);

// The pack's emblem: "AppElements/Cards/softcard" + mode in soft mode when
// that sprite exists among resources (or is on its way), else "AppElements/Cards/card" + mode.
std::string PackIconPath(int mode, engine::Resources& resources);

// The kind's hue (kCardLooks) for the card face's band: a pack's own, the
// rate-us card gold, a custom card a quiet ink. GetCardColor tints only the
// small lights.
engine::Color PackHue(int mode);

}  // namespace cards
