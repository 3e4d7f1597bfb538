// Images resolve their sprite once per path and draw it over the world quad,
// so rotation, scale and foreshortening come from the transform alone.
#include "engine/ui/Image.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/ui/Widget.h"

namespace engine {

void Image::SetSprite(std::string path) { sprite = std::move(path); }

const Sprite* Image::Resolve() const {
    if (!resolvedOnce || resolvedPath != sprite) {
        resolvedOnce = true;
        resolvedPath = sprite;
        resolved = nullptr;
        if (!sprite.empty() && Owner().GetEngine()) resolved = GetEngine().GetResources().GetSprite(sprite);
    }
    return resolved;
}

bool Image::HasSprite() const { return !sprite.empty() && Resolve() != nullptr; }

void Image::Draw(DrawList& draw) const {
    const Color tint = Multiply(color, stateTint);
    if (sprite.empty()) {
        draw.AddQuad(Owner().GetTransform().WorldQuad(), nullptr, tint);
        return;
    }
    if (const Sprite* picture = Resolve()) draw.AddQuad(Owner().GetTransform().WorldQuad(), picture, tint);
}

}  // namespace engine
