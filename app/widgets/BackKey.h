// The keyboard's Escape and the phone's or browser's back (the window maps
// both to the keys "escape" and "back") are the back of what is on top: of
// the engine's alert dialog when it shows (its negative answer), else of the
// topmost active BackKey, the last in drawing order (the objects kept across
// scenes lie over the scene). That BackKey runs its onBack when its screen's
// controller set one, else taps its button; one with neither keeps the key
// from everything below (the age panel and the daily warning, which must be
// answered). A screen without a BackKey of its own passes the key to the
// one below it.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Engine;
}

class BackKey : public engine::Component {
public:
    static constexpr const char* TypeName = "BackKey";
    static void DescribeFields(engine::FieldList<BackKey>& f) { f.Add("button", &BackKey::button); }

    // Performs "back" once, as the key does; the one entry point for every
    // kind of back. Returns whether anything took it.
    static bool GoBack(engine::Engine& engine);

    // Set by the screen's controller when its back is more than a tap.
    std::function<void()> onBack;

    void Created() override;
    void Update(float deltaSeconds) override;
    void OnDestroyed() override;

private:
    bool Perform();

    engine::ObjectRef button;
};
