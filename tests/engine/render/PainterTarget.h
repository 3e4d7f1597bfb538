// A software renderer over a surface of its own, with a painter on it: what
// the render tests draw into and read back.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/Resources.h"
#include "engine/render/SdlPainter.h"

namespace engine {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// drawsIntoSurface: whether the painter may draw into the surface itself (as
// the headless backend does); without, SDL draws every command. `painter` is
// null when SDL could not make the surface or the renderer.
struct PainterTarget {
    PainterTarget(Resources& resources, int width, int height, bool drawsIntoSurface)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)),
          renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr) {
        if (renderer)
            painter = std::make_unique<SdlPainter>(renderer.get(), resources,
                                                   drawsIntoSurface ? surface.get() : nullptr);
    }
    ~PainterTarget() { painter.reset(); }  // its textures belong to the renderer

    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    std::unique_ptr<SdlPainter> painter;
};

}  // namespace engine
