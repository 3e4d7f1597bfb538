// The renderer of a desktop (or phone) window: draws straight into the SDL
// window that the platform backend (engine/window) opened (in the browser, its
// canvas). A capture draws the last frame's list again into a texture.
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
    void ForgetUnused(const DrawList& shown) override { painter->ForgetUnused(shown); }

private:
    WindowRenderer(SDL_Window* window, SDL_Renderer* renderer, Resources& resources);
    SDL_Window* window;
    SDL_Renderer* renderer;
    std::unique_ptr<SdlPainter> painter;
    const DrawList* last = nullptr;  // the engine's, kept by it until its next frame
};

}  // namespace engine
