// The app-wide waiting overlay: a full-screen cover with a moving busy mark
// and a cancel button, shown while the app waits for the content server. One
// overlay lives for the whole run; it survives scene changes, and a copy that
// a later scene brings removes itself.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class Waiting : public engine::Component {
public:
    static constexpr const char* TypeName = "Waiting";
    static void DescribeFields(engine::FieldList<Waiting>&) {}

    using Action = std::function<void(bool)>;

    // The one live overlay; null before the first is created.
    static Waiting* instance;

    // Remembers the action (may be empty) and shows the overlay; a second
    // show replaces the action.
    static void ShowWaiting(Action action);
    static void HideWaiting();
    static bool IsShown();

    // The cancel button: runs the action with true, then hides.
    void Cancel();

    void Created() override;
    void OnDestroyed() override;

private:
    Action action;
};
