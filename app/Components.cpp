// The game's components, by the names its layouts use.
#include "app/Components.h"

#include "app/menus/Register.h"
#include "app/net/GetSoftFromServer.h"
#include "app/sample/SampleScreen.h"
#include "engine/core/ComponentRegistry.h"

void RegisterAppComponents(engine::ComponentRegistry& registry) {
    registry.Register<SampleScreen>();
    net::RegisterComponents(registry);
    menus::RegisterComponents(registry);
}
