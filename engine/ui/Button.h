// A tappable control. A tap is a press and a release on the same button;
// listeners run once per tap, in the order they were added, and only while
// the button is interactable. A non-interactable button still covers what
// lies below it, and a tap on it runs its disabled-tap listeners instead (a
// form can point at what is missing). An image on the same object shows the pressed and
// disabled looks as tints. A press that turns into dragging a scroll list
// the button sits in is no tap (the input system decides that).
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Listeners.h"

namespace engine {

class Button : public Component {
public:
    static constexpr const char* TypeName = "Button";
    static void DescribeFields(FieldList<Button>& f) {
        f.Add("interactable", &Button::interactable);
        f.Add("pressedColor", &Button::pressedColor);
        f.Add("disabledColor", &Button::disabledColor);
    }

    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    void AddDisabledTapListener(std::function<void()> listener);

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value);

    // Runs the listeners as a tap would (if interactable).
    void Click();

    bool IsPressed() const { return pressed; }

    void Update(float deltaSeconds) override;
    bool IsPointerTarget() const override { return true; }
    void OnPointerDown(Vec2 screen) override;
    void OnPointerUp(Vec2 screen, bool sameTarget) override;

private:
    void ShowState();

    Listeners<> listeners;
    Listeners<> disabledTaps;
    bool interactable = true;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool pressed = false;
    bool pressedDisabled = false;
};

}  // namespace engine
