// Clips the drawing of its object's subtree to the object's rectangle, and
// makes taps outside the rectangle miss the subtree: the viewport of a
// scroll list whose scroll view is larger than what it shows.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Mask : public Component {
public:
    static constexpr const char* TypeName = "Mask";

    void Draw(DrawList& draw) const override;
    bool ClipsPointerToRect() const override { return true; }
};

}  // namespace engine
