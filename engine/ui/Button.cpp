// Button state and its look; the tap itself is decided by the input system,
// which reports whether the release came on the button that took the press.
#include "engine/ui/Button.h"

#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace engine {

void Button::AddListener(std::function<void()> listener) {
    listeners.Add(std::move(listener));
}

void Button::RemoveAllListeners() {
    listeners.Clear();
}

void Button::AddDisabledTapListener(std::function<void()> listener) {
    disabledTaps.Add(std::move(listener));
}

void Button::SetInteractable(bool value) {
    interactable = value;
    if (!interactable) pressed = false;
    ShowState();
}

void Button::Click() {
    if (!interactable) return;
    listeners.Run();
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
    pressedDisabled = !interactable;
    ShowState();
}

void Button::OnPointerUp(Vec2 screen, bool sameTarget) {
    (void)screen;
    const bool tap = pressed && sameTarget;
    const bool disabledTap = pressedDisabled && !interactable && sameTarget;
    pressed = pressedDisabled = false;
    ShowState();
    if (tap) Click();
    if (disabledTap) disabledTaps.Run();
}

}  // namespace engine
