// The renderer without a display: SDL's software renderer drawing into an
// RGBA surface in memory. Tests, tools and the program's `--headless` use it.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/SdlPainter.h"

namespace engine {

class HeadlessRenderer final : public Renderer {
public:
    // Fails when SDL cannot make the surface or the software renderer.
    static Result<std::unique_ptr<Renderer>> Create(Vec2 size, Resources& resources);
    ~HeadlessRenderer() override;

    Vec2 OutputSize() const override;
    float PixelDensity() const override { return 1; }
    void Present(const DrawList& list) override;
    Result<Bitmap> Capture() override;
    void ForgetUnused(const DrawList& shown) override { painter->ForgetUnused(shown); }

private:
    HeadlessRenderer(SDL_Surface* surface, SDL_Renderer* renderer, Resources& resources);

    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<SdlPainter> painter;
    bool videoStarted = false;
};

}  // namespace engine
