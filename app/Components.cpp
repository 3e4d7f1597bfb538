// The game's components, by the names its layouts use.
#include "app/Components.h"

#include "app/cards/ReportCard.h"
#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/custom/CustomChallengeManager.h"
#include "app/custom/ShareCode.h"
#include "app/devtools/Screenshot.h"
#include "app/engagement/Notification.h"
#include "app/engagement/WarningManager.h"
#include "app/menus/Register.h"
#include "app/net/GetSoftFromServer.h"
#include "app/players/DashboardController.h"
#include "app/players/GameOverManager.h"
#include "app/players/PlayerManager.h"
#include "app/session/GameManage.h"
#include "app/session/GrowIn.h"
#include "app/session/RoundObjManage.h"
#include "app/widgets/BackKey.h"
#include "app/widgets/Spin.h"
#include "app/widgets/Waiting.h"
#include "engine/core/ComponentRegistry.h"

// Fills the engine's component registry with the game's own types, one template call for each, so
// that an object in a layout can ask for a component by name. The session, player, card and widget
// types are registered here directly, while the net and menus modules add their own through the
// same registry reference. The demonstration hands this function to its harness as the
// registration callback, so a headless game knows the same components.
void RegisterAppComponents(engine::ComponentRegistry& registry) {
    registry.Register<DashboardController>();
    registry.Register<GameOverManager>();
    registry.Register<PlayerManager>();
    registry.Register<GameManage>();
    registry.Register<RoundObjManage>();
    registry.Register<GrowIn>();
    registry.Register<Waiting>();
    registry.Register<BackKey>();
    registry.Register<Spin>();
    registry.Register<ReportCard>();
    registry.Register<SelectCard>();
    registry.Register<ShowCard>();
    registry.Register<Screenshot>();
    registry.Register<WarningManager>();
    registry.Register<Notification>();
    registry.Register<CustomChallengeManager>();
    registry.Register<ShareCode>();
    // A component added inside net or menus belongs in that module's own RegisterComponents, not
    // in the list above.
    net::RegisterComponents(registry);
    menus::RegisterComponents(registry);
}
