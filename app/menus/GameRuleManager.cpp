/*
 * Wires the panel's scrollbar and buttons at creation and then only reacts to them. Each value the
 * bar reports switches between objValidate and objGoDown, GoDown sends the bar to 0, which is the
 * bottom, and the other two buttons destroy the owner.
 */
#include "app/menus/GameRuleManager.h"

#include <functional>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scrollbar.h"

namespace {
void Wire(const engine::ObjectRef& ref, std::function<void()> listener) {
    if (!ref) return;
    if (auto* button = ref->GetComponent<engine::Button>()) button->AddListener(std::move(listener));
}
}  // namespace

void GameRuleManager::Created() {
    // Only wiring: which control shows first is the layout's choice.
    if (scroll) {
        if (auto* bar = scroll->GetComponent<engine::Scrollbar>())
            bar->AddListener([this](float f) { onValueChaned(f); });
    }
    Wire(objValidate, [this] { DestroyPanel(); });
    Wire(objGoDown, [this] { GoDown(); });
    Wire(closeButton, [this] { DestroyPanel(); });
}

void GameRuleManager::onValueChaned(float f) {
    const bool atBottom = f <= 0.1f;
    if (objValidate) objValidate->SetActive(atBottom);
    if (objGoDown) objGoDown->SetActive(!atBottom);
}

void GameRuleManager::GoDown() {
    if (scroll) {
        if (auto* bar = scroll->GetComponent<engine::Scrollbar>()) bar->SetValue(0);
    }
    // Called directly, so the controls switch even when no scrollbar is found.
    onValueChaned(0);
}

void GameRuleManager::DestroyPanel() {
    Owner().Destroy();
}
