/*
 * Looks up a Button on an object in hand or at a path under a root and gives it the listener;
 * where that lookup yields null, OnClick drops the listener and hooks up nothing.
 */
#include "app/widgets/Parts.h"

#include "engine/ui/Button.h"

namespace widgets {

engine::Button& ButtonOf(engine::Object& part) {
    auto* button = part.GetComponent<engine::Button>();
    assert(button && "a tappable part of a screen's layout lacks its Button");
    return *button;
}

void OnClick(const engine::Object& root, std::string_view path, std::function<void()> listener) {
    if (auto* button = PartOf<engine::Button>(root, path)) button->AddListener(std::move(listener));
}

void OnClick(engine::Object* part, std::function<void()> listener) {
    if (auto* button = ComponentOf<engine::Button>(part)) button->AddListener(std::move(listener));
}

}  // namespace widgets
