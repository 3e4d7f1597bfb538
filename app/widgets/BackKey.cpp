#include "app/widgets/BackKey.h"

#include <cstdint>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/task/Time.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"

namespace {

// The frame whose key was already handed out: the first BackKey updated in
// a frame performs it for all, so closing a panel never also goes back.
const engine::Engine* handledEngine = nullptr;
std::uint64_t handledFrame = 0;
// When the last goes, so does the mark: a later engine may live at the same
// address and count the same frames.
int live = 0;

// Depth first in tree order, skipping what is hidden or going: the last
// found is drawn last, on top.
void FindTop(engine::Object& object, BackKey*& top) {
    if (!object.ActiveSelf() || object.IsDestroyPending()) return;
    if (auto* key = object.GetComponent<BackKey>()) top = key;
    for (size_t i = 0; i < object.ChildCount(); ++i) FindTop(*object.Child(i), top);
}

bool TapButton(engine::Object* object) {
    auto* button = object && object->ActiveInHierarchy() ? object->GetComponent<engine::Button>() : nullptr;
    if (!button) return false;
    button->Click();
    return true;
}

}  // namespace

bool BackKey::GoBack(engine::Engine& engine) {
    auto& alerts = engine.GetAlerts();
    if (alerts.IsShown()) {
        engine::Object* root = alerts.Root();
        return TapButton(root ? root->Find("Negative") : nullptr);
    }
    BackKey* top = nullptr;
    engine.GetScenes().ForEachRoot([&](engine::Object& root) { FindTop(root, top); });
    return top && top->Perform();
}

bool BackKey::Perform() {
    if (onBack) {
        // A copy: the action may remove this panel.
        auto action = onBack;
        action();
        return true;
    }
    return TapButton(button.target);
}

void BackKey::Created() {
    ++live;
}

void BackKey::OnDestroyed() {
    if (--live == 0) handledEngine = nullptr;
}

void BackKey::Update(float) {
    engine::Engine& engine = GetEngine();
    const auto& input = engine.GetInput();
    if (!input.KeyPressed("escape") && !input.KeyPressed("back")) return;
    const std::uint64_t frame = engine.GetTime().FrameCount();
    if (handledEngine == &engine && handledFrame == frame) return;
    handledEngine = &engine;
    handledFrame = frame;
    GoBack(engine);
}
