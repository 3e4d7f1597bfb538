// Scrolling works in screen pixels, so a content or viewport scaled by its
// layout (screens stretch their lists to the display) scrolls correctly.
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

constexpr float kSame = 1e-5f;

float HeightPixels(const Object& object, float scale) {
    return object.GetTransform().RectSize().y * scale * std::abs(object.GetTransform().WorldScale().y);
}

}  // namespace

Object* ScrollView::Content() const {
    return content.target;
}

Object* ScrollView::Viewport() const {
    return viewport.target ? viewport.target : &Owner();
}

Scrollbar* ScrollView::Bar() const {
    return scrollbar.target ? scrollbar.target->GetComponent<Scrollbar>() : nullptr;
}

float ScrollView::ViewportPixels() const {
    return HeightPixels(*Viewport(), CanvasScale(*this));
}

float ScrollView::ContentPixels() const {
    return Content() ? HeightPixels(*Content(), CanvasScale(*this)) : 0.0f;
}

float ScrollView::ScrollRange() const {
    return std::max(0.0f, ContentPixels() - ViewportPixels());
}

void ScrollView::Created() {
    if (Object* c = Content()) baseY = c->GetTransform().anchoredPosition.y;
    placed = true;
    position = Clamp01(position);
}

void ScrollView::Started() {
    if (Scrollbar* bar = Bar()) {
        std::weak_ptr<bool> token = alive;
        bar->AddListener([this, token](float value) {
            if (!token.expired()) SetPosition(value);
        });
    }
    Apply();
}

void ScrollView::OnDestroyed() {
    alive.reset();
}

void ScrollView::SetPosition(float value) {
    value = Clamp01(value);
    if (std::abs(value - position) < kSame) return;
    position = value;
    Apply();
    listeners.Run(position);
}

void ScrollView::AddListener(std::function<void(float)> listener) {
    listeners.Add(std::move(listener));
}

void ScrollView::RemoveAllListeners() {
    listeners.Clear();
}

void ScrollView::Apply() {
    Object* c = Content();
    if (!c || !placed) return;
    const float scale = CanvasScale(*this);
    const Object* parent = c->Parent();
    const float parentPixels = scale * (parent ? std::abs(parent->GetTransform().WorldScale().y) : 1.0f);
    const float range = ScrollRange();
    const float offsetPixels = (1 - position) * range;
    const float y = baseY - (parentPixels > 0 ? offsetPixels / parentPixels : 0.0f);
    if (c->GetTransform().anchoredPosition.y != y) c->GetTransform().anchoredPosition.y = y;
    if (Scrollbar* bar = Bar()) {
        // A list that shows whole has nothing to scroll, so no bar.
        const bool scrolls = range > 0.5f;
        if (bar->Owner().ActiveSelf() != scrolls) bar->Owner().SetActive(scrolls);
        const float contentPixels = ContentPixels();
        bar->SetSize(contentPixels > 0 ? std::min(1.0f, ViewportPixels() / contentPixels) : 1.0f);
        bar->SetValue(position);
    }
}

void ScrollView::Update(float deltaSeconds) {
    (void)deltaSeconds;
    Apply();  // the content may have grown or shrunk
}

void ScrollView::Draw(DrawList& draw) const {
    // Rows added after this frame's update are placed before they are drawn.
    // The viewport's Mask clips the rows; clipping here would also hide the
    // scroll bar and anything else the view holds beside its viewport.
    (void)draw;
    const_cast<ScrollView*>(this)->Apply();
}

bool ScrollView::OnScrollWheel(float notches) {
    // A notch moves the rows as far as a short drag would.
    constexpr float kUnitsPerNotch = 60;
    const float range = ScrollRange();
    if (range <= 0) return false;
    SetPosition(position + notches * kUnitsPerNotch * CanvasScale(*this) / range);
    return true;
}

void ScrollView::OnPointerDrag(Vec2 screen, Vec2 delta) {
    (void)screen;
    const float range = ScrollRange();
    if (range <= 0) return;
    // Content follows the finger: dragging down shows what lies above.
    SetPosition(position + delta.y / range);
}

}  // namespace engine
