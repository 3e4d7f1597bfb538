// One place that lists every widget type for the registry.
#include "engine/ui/Widgets.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Localize.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace engine {

// A new widget needs its include above and a line here. No name is passed: the class goes in as
// the template argument, and Text and Scrollbar, for instance, carry their own name in a static
// TypeName.
void RegisterEngineComponents(ComponentRegistry& registry) {
    registry.Register<Image>();
    registry.Register<Text>();
    registry.Register<Button>();
    registry.Register<InputField>();
    registry.Register<ScrollView>();
    registry.Register<Scrollbar>();
    registry.Register<GridLayout>();
    registry.Register<Localize>();
    registry.Register<Mask>();
}

}  // namespace engine
