#include "app/menus/FitToWindow.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"

namespace {
engine::Vec2 ParentSize(const engine::Object& object) {
    if (const engine::Object* parent = object.Parent()) return parent->GetTransform().RectSize();
    return object.World() ? object.World()->GetScreen().CanvasSize()
                          : engine::Vec2{engine::Screen::ReferenceWidth, engine::Screen::ReferenceHeight};
}
}  // namespace

void FitToWindow::Created() {
    const auto& t = Owner().GetTransform();
    anchorMin = t.anchorMin;
    anchorMax = t.anchorMax;
    pivot = t.pivot;
    anchoredPosition = t.anchoredPosition;
    sizeDelta = t.sizeDelta;
    localScale = t.localScale;
    // Fitted already now, so that what is placed in the part by screen
    // position while the scene starts lands where it is drawn.
    Fit();
}

void FitToWindow::Started() {
    Fit();
}

void FitToWindow::Update(float) {
    if (ParentSize(Owner()) != fittedFor) Fit();
}

void FitToWindow::Fit() {
    const engine::Vec2 parent = ParentSize(Owner());
    fittedFor = parent;
    auto& t = Owner().GetTransform();
    const bool landscape = parent.x > parent.y;
    const float design = landscapeHeight > 0 && landscape ? landscapeHeight : DesignHeight;
    const float widest = landscapeWidth > 0 && landscape ? landscapeWidth : maxWidth;
    if (cover) {
        Cover(parent, parent.y > 0 ? std::min(1.0f, parent.y / design) : 1.0f);
        return;
    }
    const bool capped = widest > 0 && parent.x > widest && parent.y >= design;
    // A screen folded into columns takes the window's height, a little over
    // the box's too (a canvas rounded a few units taller than its short side).
    const bool toHeight = landscape && landscapeWidth > 0 && landscapeHeight > 0;
    if (parent.y >= design && !capped && !toHeight) {
        t.anchorMin = anchorMin;
        t.anchorMax = anchorMax;
        t.pivot = pivot;
        t.anchoredPosition = anchoredPosition;
        t.sizeDelta = sizeDelta;
        t.localScale = localScale;
        fitScale = 1;
        return;
    }
    // The design box: the layout's own placement resolved in it, then the
    // box scaled to the window's height and centred.
    const float s = toHeight ? parent.y / design : std::min(1.0f, parent.y / design);
    engine::Vec2 box{parent.x / s, std::max(design, parent.y / s)};
    if (widest > 0) box.x = std::min(box.x, widest);
    const engine::Vec2 size{(anchorMax.x - anchorMin.x) * box.x + sizeDelta.x,
                            (anchorMax.y - anchorMin.y) * box.y + sizeDelta.y};
    const engine::Vec2 pivotInBox{
        box.x * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) + anchoredPosition.x,
        box.y * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) + anchoredPosition.y};
    // Anchored at the parent's top-left corner, whatever the parent's pivot.
    t.anchorMin = {0, 0};
    t.anchorMax = {0, 0};
    t.pivot = pivot;
    t.sizeDelta = size;
    t.anchoredPosition = {(parent.x - box.x * s) * 0.5f + pivotInBox.x * s,
                          (parent.y - box.y * s) * 0.5f + pivotInBox.y * s};
    t.localScale = {localScale.x * s, localScale.y * s, localScale.z};
    fitScale = s;
}

void FitToWindow::Cover(engine::Vec2 parent, float s) {
    auto& t = Owner().GetTransform();
    t.anchorMin = anchorMin;
    t.anchorMax = anchorMax;
    t.pivot = pivot;
    // Inside, the rectangle is 1 / s times the anchors' share of the parent
    // plus the layout's own size; drawn at s it covers the share plus s times
    // the layout's size.
    const engine::Vec2 span{(anchorMax.x - anchorMin.x) * parent.x, (anchorMax.y - anchorMin.y) * parent.y};
    t.sizeDelta = {span.x / s - span.x + sizeDelta.x, span.y / s - span.y + sizeDelta.y};
    t.anchoredPosition = {anchoredPosition.x * s, anchoredPosition.y * s};
    t.localScale = {localScale.x * s, localScale.y * s, localScale.z};
    fitScale = s;
}
