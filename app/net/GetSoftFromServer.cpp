// The soft-mode switch and its task.
#include "app/net/GetSoftFromServer.h"

#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "engine/Engine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Log.h"

// Fetches the soft flag once the component has started and stores it in GameData, where InputsNow
// reads it for content queries.
void GetSoftFromServer::Started() {
    StartTask(ieLoadSoft());
}

engine::Task GetSoftFromServer::ieLoadSoft() {
    const bool on = co_await net::FetchSoft(net::ContentServer(GetEngine()));
    // Reached only after the answer, so a query built earlier still uses the old flag.
    GameData::SetSoft(on);
    GetEngine().GetLog().Write(std::string("Is s : ") + (GameData::Soft() ? "True" : "False"));
}

namespace net {
void RegisterComponents(engine::ComponentRegistry& registry) {
    registry.Register<GetSoftFromServer>();
}
}  // namespace net
