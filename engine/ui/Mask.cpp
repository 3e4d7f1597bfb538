// The clip region is the screen bounding box of the (possibly turned) rectangle.
#include "engine/ui/Mask.h"

#include "engine/core/Object.h"
#include "engine/render/DrawList.h"

namespace engine {

void Mask::Draw(DrawList& draw) const {
    draw.PushClip(DrawList::BoundsOf(Owner().GetTransform().WorldQuad()));
}

}  // namespace engine
