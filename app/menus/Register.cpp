/*
 * Hands the registry the component types of the menu screens, one Register call per type, so that
 * a layout naming one of them can be given an instance. Nothing is created here and the function
 * keeps no state.
 */
#include "app/menus/Register.h"

#include "app/menus/CloneOnCreate.h"
#include "app/menus/FitToWindow.h"
#include "app/menus/FoldInLandscape.h"
#include "app/menus/GameRuleManager.h"
#include "app/menus/GrowToText.h"
#include "app/menus/KeepListWidth.h"
#include "app/menus/LanguageManager.h"
#include "app/menus/LevelManager.h"
#include "app/menus/Markers.h"
#include "app/menus/ResizeLevelScreenContent.h"
#include "app/menus/SelectAgePanelManage.h"
#include "app/menus/SoftVariant.h"
#include "app/menus/TableRulesPanel.h"
#include "app/menus/resizecard.h"
#include "engine/core/ComponentRegistry.h"

namespace menus {
// A new menu component needs its header included above and a line here. Headers and lines do not
// pair one to one: HideAndroid and activator both come from Markers.h.
void RegisterComponents(engine::ComponentRegistry& registry) {
    registry.Register<LevelManager>();
    registry.Register<SelectAgePanelManage>();
    registry.Register<ResizeLevelScreenContent>();
    registry.Register<resizecard>();
    registry.Register<LanguageManager>();
    registry.Register<LanguageChoice>();
    registry.Register<GameRuleManager>();
    registry.Register<TableRulesPanel>();
    registry.Register<HideAndroid>();
    registry.Register<activator>();
    registry.Register<FitToWindow>();
    registry.Register<FoldInLandscape>();
    registry.Register<GrowToText>();
    registry.Register<KeepListWidth>();
    registry.Register<CloneOnCreate>();
    registry.Register<SoftVariant>();
}
}  // namespace menus
