/*
 * Measures the label's laid-out text at start and on each update, and derives the owner's height
 * from it.
 */
#include "app/menus/GrowToText.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

void GrowToText::Started() {
    Grow();
}

void GrowToText::Update(float) {
    Grow();
}

void GrowToText::Grow() {
    if (!label) return;
    auto* text = label->GetComponent<engine::Text>();
    if (!text) return;
    const auto& layout = text->CurrentLayout();
    const float scale = engine::CanvasScale(*this);
    if (scale <= 0 || layout.lines.empty()) return;
    const float height = std::ceil((layout.bounds.y + layout.bounds.h) / scale) + margin;
    auto& t = Owner().GetTransform();
    // Differences of up to half a unit are ignored, so the rectangle is not set again on every
    // frame.
    if (std::abs(t.RectSize().y - height) > 0.5f) t.SetRectSize({t.RectSize().x, height});
}
