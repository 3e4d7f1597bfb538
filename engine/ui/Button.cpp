// Button state and its look; the tap itself is decided by the input system,
// which reports whether the release came on the button that took the press.
#include "engine/ui/Button.h"

#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace engine {

void Button::AddListener(std::function<void()> listener) {
    listeners.push_back(std::move(listener));
}

void Button::RemoveAllListeners() {
    listeners.clear();
}

void Button::SetInteractable(bool value) {
    interactable = value;
    if (!interactable) pressed = false;
    ShowState();
}

void Button::Click() {
    if (!interactable) return;
    // A listener may add or remove listeners; this tap runs the ones present now.
    const auto running = listeners;
    for (const auto& listener : running) {
        if (listener) listener();
    }
}

void Button::ShowState() {
    Image* image = Owner().GetComponent<Image>();
    if (!image) return;
    if (!interactable) {
        image->SetStateTint(disabledColor);
    } else if (pressed) {
        image->SetStateTint(pressedColor);
    } else {
        image->SetStateTint({1, 1, 1, 1});
    }
}

void Button::Update(float deltaSeconds) {
    (void)deltaSeconds;
    ShowState();  // the interactable field may have been set directly
}

void Button::OnPointerDown(Vec2 screen) {
    (void)screen;
    pressed = interactable;
    ShowState();
}

void Button::OnPointerUp(Vec2 screen, bool sameTarget) {
    (void)screen;
    const bool tap = pressed && sameTarget;
    pressed = false;
    ShowState();
    if (tap) Click();
}

}  // namespace engine
