// Small helpers the widgets share: colour arithmetic and the canvas scale.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

inline Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Screen pixels per layout unit for this component's canvas (1 without an engine).
inline float CanvasScale(const Component& component) {
    return component.Owner().GetTransform().CanvasScale();
}

}  // namespace engine
