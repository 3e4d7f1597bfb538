// Headless drawing: the dummy video driver keeps SDL from looking for a
// display, and the software renderer needs none.
#include "engine/render/headless/HeadlessRenderer.h"

#include <cmath>
#include <cstring>

namespace engine {

Result<std::unique_ptr<Renderer>> HeadlessRenderer::Create(Vec2 size, Resources& resources) {
    const int w = std::max(1, static_cast<int>(std::lround(size.x)));
    const int h = std::max(1, static_cast<int>(std::lround(size.y)));
    // Video is started with the dummy driver unless the caller chose one, so
    // that SDL functions which want video work without a display.
    bool videoStarted = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{std::string("cannot make the drawing surface: ") + SDL_GetError()};
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SDL_FreeSurface(surface);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{std::string("cannot make the software renderer: ") + SDL_GetError()};
    }
    auto made = std::unique_ptr<HeadlessRenderer>(new HeadlessRenderer(surface, renderer, resources));
    made->videoStarted = videoStarted;
    return std::unique_ptr<Renderer>(std::move(made));
}

HeadlessRenderer::HeadlessRenderer(SDL_Surface* surface, SDL_Renderer* renderer, Resources& resources)
    : surface(surface),
      renderer(renderer),
      painter(std::make_unique<SdlPainter>(renderer, resources, surface)) {}

HeadlessRenderer::~HeadlessRenderer() {
    painter.reset();  // its textures belong to the renderer
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vec2 HeadlessRenderer::OutputSize() const {
    return {static_cast<float>(surface->w), static_cast<float>(surface->h)};
}

void HeadlessRenderer::Present(const DrawList& list) {
    painter->SetRetainStill(retainStill);
    painter->Paint(list, background);
    SDL_RenderPresent(renderer);
}

Result<Bitmap> HeadlessRenderer::Capture() {
    Bitmap image(surface->w, surface->h, 3);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(),
                             image.width * 3) != 0) {
        return Error{std::string("cannot read the frame: ") + SDL_GetError()};
    }
    return image;
}

}  // namespace engine
