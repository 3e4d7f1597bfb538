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
    // The painter was built on this renderer and must go first; as a member it would otherwise
    // outlive the renderer destroyed below.
    painter.reset();
    if (target) SDL_DestroyTexture(target);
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

void WindowRenderer::EnsureTarget() {
    const Vec2 size = OutputSize();
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    // After a failed creation target is null, so the next Present tries again even at the same
    // size.
    if (target && w == targetW && h == targetH) return;
    if (target) SDL_DestroyTexture(target);
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    targetW = w;
    targetH = h;
}

void WindowRenderer::Present(const DrawList& list) {
    EnsureTarget();
    if (target) SDL_SetRenderTarget(renderer, target);
    painter->Paint(list, background);
    if (target) {
        // The texture has to stop being the render target before it can be the source of the copy.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, target, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
}

Result<Bitmap> WindowRenderer::Capture() {
    if (!target) return Error{"no frame has been drawn"};
    Bitmap image(targetW, targetH, 3);
    SDL_SetRenderTarget(renderer, target);
    int status =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(), image.width * 3);
    // Unbinds before the status check, so a failed read also leaves the window as the target.
    SDL_SetRenderTarget(renderer, nullptr);
    if (status != 0) return Error{std::string("cannot read the frame: ") + SDL_GetError()};
    return image;
}

}  // namespace engine
