// Images resolve their sprite once per path and draw it over the world quad,
// so rotation, scale and foreshortening come from the transform alone.
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/ui/Widget.h"

namespace engine {

// Draws a coloured rectangle, a stretched sprite or a nine-part sprite. SetSprite only stores the
// path; Resolve looks the sprite up when HasSprite or Draw next needs it and keeps the result in
// mutable fields, since both callers are const. Draw then picks one of the three forms from the
// path and slice.
void Image::SetSprite(std::string path) {
    sprite = std::move(path);
}

const Sprite* Image::Resolve() const {
    Resources* resources = !sprite.empty() && HasWorld() ? &Service<Resources>() : nullptr;
    const uint64_t generation = resources ? resources->Generation() : 0;
    // Comparing the path here also catches a sprite field written without SetSprite. A failed
    // lookup is kept too, so a missing sprite is asked for again only when the path or the
    // generation changes.
    if (!resolvedOnce || resolvedPath != sprite || resolvedGeneration != generation) {
        resolvedOnce = true;
        resolvedPath = sprite;
        resolvedGeneration = generation;
        resolved = resources ? resources->GetSprite(sprite) : nullptr;
    }
    return resolved;
}

bool Image::HasSprite() const {
    return !sprite.empty() && Resolve() != nullptr;
}

void Image::Draw(DrawList& draw) const {
    const Color tint = Multiply(color, stateTint);
    if (sprite.empty()) {
        draw.AddQuad(Owner().GetTransform().WorldQuad(), nullptr, tint);
        return;
    }
    const Sprite* picture = Resolve();
    if (!picture) return;
    const Transform& t = Owner().GetTransform();
    if (slice <= 0) {
        draw.AddQuad(t.WorldQuad(), picture, tint);
        return;
    }
    // Nine parts: border shares of the rectangle and of the sprite.
    const Vec2 size = t.RectSize();
    if (size.x <= 0 || size.y <= 0) return;
    // The cap at one half stops opposite borders from crossing: slice 24 on a width of 240 gives
    // 0.1, but on 40 it would give 0.6 and becomes 0.5.
    const float bx = std::min(slice / size.x, 0.5f);
    const float by = std::min(slice / size.y, 0.5f);
    const float ux = std::min(slice / static_cast<float>(picture->Width()), 0.5f);
    const float uy = std::min(slice / static_cast<float>(picture->Height()), 0.5f);
    const float rectX[4] = {0, bx, 1 - bx, 1};
    const float rectY[4] = {0, by, 1 - by, 1};
    const float texX[4] = {0, ux, 1 - ux, 1};
    const float texY[4] = {0, uy, 1 - uy, 1};
    const Transform::Quad quad = t.WorldQuad();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect part{rectX[col], rectY[row], rectX[col + 1] - rectX[col], rectY[row + 1] - rectY[row]};
            // Borders capped at one half leave a middle of no width or height, which is skipped.
            // Only the drawn size is tested, so a middle with an empty texture span is still
            // drawn.
            if (part.w <= 0 || part.h <= 0) continue;
            const Rect uv{texX[col], texY[row], texX[col + 1] - texX[col], texY[row + 1] - texY[row]};
            draw.AddQuad(DrawList::SubQuad(quad, part), picture, tint, uv);
        }
    }
}

}  // namespace engine
