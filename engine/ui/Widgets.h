// The engine's user-interface components, registered together so layouts
// can name them: Image, Text, Button, InputField, ScrollView, Scrollbar,
// GridLayout, Localize, Mask.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
