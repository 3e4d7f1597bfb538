// What every renderer does the same way.
#include "engine/render/Renderer.h"

#include "engine/render/headless/HeadlessRenderer.h"

namespace engine {

// Hands the captured frame to the free engine::SavePng, qualified because this member hides that
// name; a failed capture returns its error before any file is written.
Result<void> Renderer::SavePng(const std::filesystem::path& file) {
    auto image = Capture();
    if (!image) return Error{image.ErrorText()};
    return engine::SavePng(image.Value(), file);
}

Result<std::unique_ptr<Renderer>> CreateHeadlessRenderer(Vec2 size, Resources& resources) {
    return HeadlessRenderer::Create(size, resources);
}

}  // namespace engine
