// The soft-mode switch: when its scene loads it asks the content server
// whether soft mode is on for this app, version and platform, and sets
// GameData's soft flag from the answer. Until the answer arrives the flag
// keeps its value (off after launch); a failed exchange turns it off.
#pragma once

#include "engine/core/Component.h"
#include "engine/task/Task.h"

namespace engine {
class ComponentRegistry;
}

class GetSoftFromServer : public engine::Component {
public:
    static constexpr const char* TypeName = "GetSoftFromServer";

    void Started() override;

    // One soft fetch, then "Is s : True" or "Is s : False" in the log.
    engine::Task ieLoadSoft();
};

namespace net {
// Registers the components of the content server client (GetSoftFromServer)
// so layouts can name them.
void RegisterComponents(engine::ComponentRegistry& registry);
}  // namespace net
