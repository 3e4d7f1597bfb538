#include "app/widgets/Parts.h"

#include "engine/ui/Button.h"

namespace widgets {

void OnClick(const engine::Object& root, std::string_view path, std::function<void()> listener) {
    if (auto* button = PartOf<engine::Button>(root, path)) button->AddListener(std::move(listener));
}

}  // namespace widgets
