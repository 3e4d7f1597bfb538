// The renderer of a desktop (or phone) window: draws into the SDL window that
// the platform backend (engine/window) opened. Frames are drawn into a texture
// of the window's drawable size and then shown, so that the last frame can be
// captured at any time.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/SdlPainter.h"

namespace engine {

class WindowRenderer final : public Renderer {
public:
    // Draws into window, which must outlive the renderer.
    static Result<std::unique_ptr<Renderer>> Create(SDL_Window* window, Resources& resources);
    ~WindowRenderer() override;

    Vec2 OutputSize() const override;
    float PixelDensity() const override;
    void Present(const DrawList& list) override;
    Result<Bitmap> Capture() override;

private:
    WindowRenderer(SDL_Window* window, SDL_Renderer* renderer, Resources& resources);
    void EnsureTarget();

    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* target = nullptr;
    int targetW = 0;
    int targetH = 0;
    std::unique_ptr<SdlPainter> painter;
};

}  // namespace engine
