// The window shapes every screen is looked at in, and the checks of a
// screen's placement and sizes that hold at each of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"

namespace screenshapes {

struct Shape {
    engine::Vec2 size;
    const char* what;
};

// Portrait phones, a phone browser (412 x 915 at a pixel ratio of 2.6) and
// landscape desktop windows.
inline const std::vector<Shape>& All() {
    static const std::vector<Shape> shapes = {
        {{540, 960}, "small phone"},          {{1000, 2100}, "tall phone"},
        {{1071, 2379}, "phone browser"},      {{1280, 720}, "desktop window"},
        {{960, 540}, "small desktop window"},
    };
    return shapes;
}

inline std::string Name(engine::Vec2 size) {
    return std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
}

// Every drawn part outside scroll lists (whose viewports clip them) lies
// inside the window.
inline void ExpectInsideWindow(const engine::Object& object, engine::Vec2 window, const std::string& where) {
    if (!object.ActiveSelf()) return;
    const bool drawn = object.GetComponent<engine::Image>() || object.GetComponent<engine::Text>() ||
                       object.GetComponent<engine::Button>();
    if (drawn && object.Parent()) {
        const auto quad = object.GetTransform().WorldQuad();
        for (const auto& corner : quad.corner) {
            EXPECT_GE(corner.x, -0.5f) << where << ": " << object.Path();
            EXPECT_GE(corner.y, -0.5f) << where << ": " << object.Path();
            EXPECT_LE(corner.x, window.x + 0.5f) << where << ": " << object.Path();
            EXPECT_LE(corner.y, window.y + 0.5f) << where << ": " << object.Path();
        }
    }
    if (object.GetComponent<engine::Mask>()) return;
    for (size_t i = 0; i < object.ChildCount(); ++i) ExpectInsideWindow(*object.Child(i), window, where);
}

// Whether two parts' rectangles on screen share any area (neither is rotated).
inline bool Overlap(const engine::Object& a, const engine::Object& b) {
    const auto p = a.GetTransform().WorldQuad();
    const auto q = b.GetTransform().WorldQuad();
    return p.corner[0].x < q.corner[2].x && q.corner[0].x < p.corner[2].x && p.corner[0].y < q.corner[2].y &&
           q.corner[0].y < p.corner[2].y;
}

struct Smallest {
    float type = std::numeric_limits<float>::max();
    std::string typeAt;
    float target = std::numeric_limits<float>::max();  // drawn over the least it must be
    std::string targetAt;
};

inline float Length(engine::Vec2 a, engine::Vec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The smallest type and target drawn under object, in units of `unit` pixels.
inline void Measure(const engine::Object& object, float canvasScale, float unit, Smallest& least) {
    if (!object.ActiveSelf()) return;
    const auto quad = object.GetTransform().WorldQuad();
    const engine::Vec2 size = object.GetTransform().RectSize();
    const float width = Length(quad.corner[0], quad.corner[1]),
                height = Length(quad.corner[1], quad.corner[2]);
    if (const auto* text = object.GetComponent<engine::Text>();
        text && !text->GetText().empty() && size.x > 0) {
        // The layout's pixels are the canvas's; the object's own scale draws them larger or smaller.
        const float drawn = text->CurrentLayout().pixelSize * width / (size.x * canvasScale) / unit;
        if (drawn < least.type) least = {drawn, object.Path(), least.target, least.targetAt};
    }
    if (object.GetComponent<engine::Button>()) {
        const float drawn = std::min(width, height) / unit;
        const float needed = std::min(80.0f, std::min(size.x, size.y));
        if (drawn / needed < least.target) {
            least.target = drawn / needed;
            least.targetAt = object.Path() + " at " + std::to_string(drawn) + " units";
        }
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) Measure(*object.Child(i), canvasScale, unit, least);
}

// Type at least 18 units and targets at least 80 (or their phone size when
// the phone draws them smaller), a unit being the window's short side / 540.
inline void ExpectPhoneSizes(const engine::Object& part, float canvasScale, engine::Vec2 window) {
    Smallest least;
    Measure(part, canvasScale, std::min(window.x, window.y) / 540, least);
    EXPECT_GE(least.type, 18 - 0.05f) << "smallest type: " << least.typeAt;
    EXPECT_GE(least.target, 1 - 0.005f) << "smallest target: " << least.targetAt;
}

}  // namespace screenshapes
