// The window shapes every screen is looked at in, and the checks of a
// screen's placement that hold at each of them.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace screenshapes
