// Registers every component of the game, so its layouts can name them.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterAppComponents(engine::ComponentRegistry& registry);
