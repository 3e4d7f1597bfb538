// Small helpers the widgets share: colour arithmetic, the canvas scale and
// finding a component on an ancestor.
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

// The nearest component of type T on an ancestor of object (not object itself).
template <typename T>
T* FindInAncestors(const Object& object) {
    for (Object* up = object.Parent(); up; up = up->Parent()) {
        if (T* found = up->GetComponent<T>()) return found;
    }
    return nullptr;
}

}  // namespace engine
