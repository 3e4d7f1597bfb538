#include "app/menus/BackKey.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/task/Time.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"

namespace {
// Live BackKeys in creation order; main thread only.
std::vector<BackKey*>& Live() {
    static std::vector<BackKey*> live;
    return live;
}
// The frame whose key was already handed out: the first BackKey updated in
// a frame decides for all, so closing a panel never also goes back.
const engine::Engine* handledEngine = nullptr;
std::uint64_t handledFrame = 0;
}  // namespace

void BackKey::Created() {
    Live().push_back(this);
}

void BackKey::OnDestroyed() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

BackKey* BackKey::Top() const {
    for (auto it = Live().rbegin(); it != Live().rend(); ++it) {
        const engine::Object& owner = (*it)->Owner();
        if (&(*it)->GetEngine() != &GetEngine()) continue;
        if (owner.ActiveInHierarchy() && !owner.IsDestroyPending()) return *it;
    }
    return nullptr;
}

void BackKey::Update(float) {
    engine::Engine& engine = GetEngine();
    const auto& input = engine.GetInput();
    if (!input.KeyPressed("escape") && !input.KeyPressed("back")) return;
    const std::uint64_t frame = engine.GetTime().FrameCount();
    if (handledEngine == &engine && handledFrame == frame) return;
    handledEngine = &engine;
    handledFrame = frame;
    if (engine.GetAlerts().IsShown()) return;
    BackKey* top = Top();
    if (!top || !top->button) return;
    if (auto* b = top->button->GetComponent<engine::Button>()) b->Click();
}
