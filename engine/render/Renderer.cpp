// The choice of backend, and what every backend does the same way.
#include "engine/render/Renderer.h"

#include "engine/render/headless/HeadlessRenderer.h"
#include "engine/render/sdl/WindowRenderer.h"

namespace engine {

Result<void> Renderer::SavePng(const std::filesystem::path& file) {
    auto image = Capture();
    if (!image) return Error{image.ErrorText()};
    return engine::SavePng(image.Value(), file);
}

Result<std::unique_ptr<Renderer>> CreateRenderer(Backend backend, Vec2 size, Resources& resources,
                                                 const std::string& title) {
    if (backend == Backend::Window) return WindowRenderer::Create(size, resources, title);
    return HeadlessRenderer::Create(size, resources);
}

}  // namespace engine
