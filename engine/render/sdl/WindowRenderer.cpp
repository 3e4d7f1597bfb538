// Drawing into an SDL window.
#include "engine/render/sdl/WindowRenderer.h"

namespace engine {

// Frames are painted into an offscreen texture, copied to the window and shown, so Capture can
// read the last one back later. Present calls EnsureTarget first, which keeps the texture at the
// current output size. When no texture can be made, Present paints straight into the window and
// Capture returns an error.
Result<std::unique_ptr<Renderer>> WindowRenderer::Create(SDL_Window* window, Resources& resources) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Without flags SDL may pick any driver, a software one included, so missing acceleration
    // alone is no failure.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return Error{std::string("cannot draw in the window: ") + SDL_GetError()};
    return std::unique_ptr<Renderer>(new WindowRenderer(window, renderer, resources));
}

WindowRenderer::WindowRenderer(SDL_Window* window, SDL_Renderer* renderer, Resources& resources)
    : window(window), renderer(renderer), painter(std::make_unique<SdlPainter>(renderer, resources)) {}

WindowRenderer::~WindowRenderer() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
}

Vec2 WindowRenderer::OutputSize() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

float WindowRenderer::PixelDensity() const {
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    // Avoids dividing by zero. A window 800 wide with 1600 output pixels gives a density of 2.
    if (windowW <= 0) return 1;
    return OutputSize().x / static_cast<float>(windowW);
}

void WindowRenderer::Present(const DrawList& list) {
    // Straight into the window: no picture of the frame is kept beside it.
    painter->Paint(list, background);
    SDL_RenderPresent(renderer);
    last = &list;
}

Result<Bitmap> WindowRenderer::Capture() {
    if (!last) return Error{"no frame has been drawn"};
    // The last list drawn again into a texture of the window's size, which
    // gives the window's pixels: the list the engine keeps until its next
    // frame holds what the window shows.
    const Vec2 size = OutputSize();
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) return Error{std::string("cannot make a picture of the frame: ") + SDL_GetError()};
    Bitmap image(w, h, 3);
    SDL_SetRenderTarget(renderer, target);
    painter->Paint(*last, background);
    const int status =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(), image.width * 3);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(target);
    if (status != 0) return Error{std::string("cannot read the frame: ") + SDL_GetError()};
    return image;
}

}  // namespace engine
