// The window as layouts see it: its size in pixels, its pixel density, and
// the canvas scale that maps layout units to pixels.
//
// Layouts are written for a portrait reference resolution of 540 x 960 units.
// The canvas matches the window's width: CanvasScale() = window width in
// pixels / 540, so a layout is exactly as wide as the window and its height
// in units is the window's height divided by the scale (960 units on a 9:16
// screen, more on a taller one, fewer on a tablet). Sizes are in drawable
// pixels, so a double-density screen gets a scale twice as large and text is
// laid out at the resolution it is shown at.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Screen {
public:
    static constexpr float ReferenceWidth = 540;
    static constexpr float ReferenceHeight = 960;

    // Window size in drawable pixels.
    Vec2 Size() const { return size; }
    int Width() const { return static_cast<int>(size.x); }
    int Height() const { return static_cast<int>(size.y); }
    // Drawable pixels per window coordinate (2 on a double-density screen).
    float PixelDensity() const { return density; }

    // Pixels per layout unit.
    float CanvasScale() const { return size.x > 0 ? size.x / ReferenceWidth : 1.0f; }
    // The window in layout units.
    Vec2 CanvasSize() const {
        const float s = CanvasScale();
        return {size.x / s, size.y / s};
    }

    // Set by the engine from the window, and by tests that want another shape.
    void SetSize(Vec2 pixels) { size = pixels; }
    void SetPixelDensity(float value) { density = value; }

private:
    Vec2 size{ReferenceWidth, ReferenceHeight};
    float density = 1;
};

}  // namespace engine
