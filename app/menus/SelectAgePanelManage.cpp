#include "app/menus/SelectAgePanelManage.h"

#include "app/widgets/Parts.h"
#include "engine/core/Object.h"

void SelectAgePanelManage::ShowPanel(std::function<void(bool)> action2) {
    action = std::move(action2);
    if (wired) return;  // a second ShowPanel only replaces the callback
    wired = true;
    widgets::OnClick(Owner(), "Background/teen", [this] { Select(0); });
    widgets::OnClick(Owner(), "Background/adult", [this] { Select(1); });
}

void SelectAgePanelManage::Select(int val) {
    if (Owner().IsDestroyPending()) return;  // a second tap in the panel's last frame
    if (action) action(val == 1);
    Owner().Destroy();
}
