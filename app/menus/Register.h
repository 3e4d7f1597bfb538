// Registers the menu screens' components so layouts can name them.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace menus {
void RegisterComponents(engine::ComponentRegistry& registry);
}
