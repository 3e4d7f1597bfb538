// The age panel shown on the pack screen's first visit: two buttons, teen
// and adult. The answer goes to the callback given to ShowPanel, then the
// panel removes itself; it has no other way to close.
#pragma once

#include <functional>

#include "engine/core/Component.h"

class SelectAgePanelManage : public engine::Component {
public:
    static constexpr const char* TypeName = "SelectAgePanelManage";

    void ShowPanel(std::function<void(bool)> action2);
    void Select(int val);

private:
    std::function<void(bool)> action;
    bool wired = false;
};
