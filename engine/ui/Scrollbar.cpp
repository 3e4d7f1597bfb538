// The handle is placed through its anchors, as a share of the track, so it
// follows the track's size without any pixel arithmetic.
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/ui/Widget.h"

namespace engine {

Object* Scrollbar::Handle() const {
    return handle.target;
}

void Scrollbar::Created() {
    value = Clamp01(value);
    size = Clamp01(size);
    PlaceHandle();
}

void Scrollbar::SetValue(float newValue) {
    newValue = Clamp01(newValue);
    if (std::abs(newValue - value) < 1e-5f) return;
    value = newValue;
    PlaceHandle();
    listeners.Run(value);
}

void Scrollbar::SetSize(float share) {
    share = Clamp01(share);
    if (share == size) return;
    size = share;
    PlaceHandle();
}

void Scrollbar::AddListener(std::function<void(float)> listener) {
    listeners.Add(std::move(listener));
}

void Scrollbar::RemoveAllListeners() {
    listeners.Clear();
}

void Scrollbar::PlaceHandle() {
    Object* h = Handle();
    if (!h) return;
    const float top = (1 - value) * (1 - size);
    Transform& t = h->GetTransform();
    t.anchorMin = {t.anchorMin.x, top};
    t.anchorMax = {t.anchorMax.x, top + size};
}

void Scrollbar::Update(float deltaSeconds) {
    (void)deltaSeconds;
    PlaceHandle();
}

void Scrollbar::OnPointerDrag(Vec2 screen, Vec2 delta) {
    (void)screen;
    const Transform& t = Owner().GetTransform();
    const float track = t.RectSize().y * CanvasScale(*this) * std::abs(t.WorldScale().y);
    const float movable = track * (1 - size);
    if (movable <= 0) return;
    // Dragging the handle down moves towards the bottom, value 0.
    SetValue(value - delta.y / movable);
}

}  // namespace engine
