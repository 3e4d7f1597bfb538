// Draws a list at one width in every window: the pack screen's list is
// stretched by the screen's shape (ResizeLevelScreenContent), which left it
// narrow on the tallest phones and wider than the window on others. This
// scales the list's container so the stretched list is drawn `width` units
// wide, and sizes the container so that, scaled, it still covers the place
// the layout gave it. The rows therefore look and are spaced the same on
// every screen. A placement given by another part later (a landscape fold
// into columns) becomes the place to cover.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class KeepListWidth : public engine::Component {
public:
    static constexpr const char* TypeName = "KeepListWidth";
    static void DescribeFields(engine::FieldList<KeepListWidth>& f) {
        f.Add("list", &KeepListWidth::list);
        f.Add("width", &KeepListWidth::width);
    }

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;

    // The scale the container is drawn at (1 before the first fit).
    float Scale() const { return scale; }

private:
    void Fit();

    engine::ObjectRef list;
    float width = 468;
    engine::Vec2 sizeDelta;
    engine::Vec3 localScale{1, 1, 1};
    engine::Vec2 fittedParent{-1, -1};
    float fittedList = -1;
    float scale = 1;
    // What this set last: a different placement was given by another part.
    bool placed = false;
    engine::Vec2 placedSize;
    engine::Vec3 placedScale{1, 1, 1};
};
