#include "app/menus/KeepListWidth.h"

#include "engine/core/Object.h"

namespace {
engine::Vec2 ParentSize(const engine::Object& object) {
    const engine::Object* parent = object.Parent();
    return parent ? parent->GetTransform().RectSize() : engine::Vec2{0, 0};
}
}  // namespace

void KeepListWidth::Created() {
    const auto& t = Owner().GetTransform();
    sizeDelta = t.sizeDelta;
    localScale = t.localScale;
}

void KeepListWidth::Started() {
    Fit();
}

void KeepListWidth::Update(float) {
    Fit();
}

void KeepListWidth::Fit() {
    if (!list) return;
    auto& t = Owner().GetTransform();
    if (placed && (t.sizeDelta != placedSize || t.localScale != placedScale)) {
        // Placed anew by another part (a landscape fold into columns): that
        // placement is the rectangle to cover from now on.
        sizeDelta = t.sizeDelta;
        localScale = t.localScale;
        fittedParent = {-1, -1};
    }
    const auto& l = list->GetTransform();
    const float drawn = l.RectSize().x * l.localScale.x;
    const engine::Vec2 parent = ParentSize(Owner());
    if (parent == fittedParent && drawn == fittedList) return;
    fittedParent = parent;
    fittedList = drawn;
    if (drawn <= 0 || parent.x <= 0) return;
    scale = width > 0 ? width / drawn : 1.0f;
    // The layout's rectangle, made 1 / scale as large so that it covers the
    // same place once drawn at the scale.
    const engine::Vec2 span{(t.anchorMax.x - t.anchorMin.x) * parent.x,
                            (t.anchorMax.y - t.anchorMin.y) * parent.y};
    const engine::Vec2 rect{span.x + sizeDelta.x, span.y + sizeDelta.y};
    t.sizeDelta = {rect.x / scale - span.x, rect.y / scale - span.y};
    t.localScale = {localScale.x * scale, localScale.y * scale, localScale.z};
    placed = true;
    placedSize = t.sizeDelta;
    placedScale = t.localScale;
}
