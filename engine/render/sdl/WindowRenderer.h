// The desktop (and phone) renderer: a resizable SDL window. Frames are drawn
// into a texture of the window's drawable size and then shown, so that the
// last frame can be captured at any time.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/SdlPainter.h"

namespace engine {

class WindowRenderer final : public Renderer {
public:
    // size is in window coordinates; fails without a display.
    static Result<std::unique_ptr<Renderer>> Create(Vec2 size, Resources& resources,
                                                    const std::string& title);
    ~WindowRenderer() override;

    Vec2 OutputSize() const override;
    float PixelDensity() const override;
    void Present(const DrawList& list) override;
    Result<Image> Capture() override;
    void PollEvents(std::vector<WindowEvent>& out) override;
    void SetTextInput(bool active) override;
    bool QuitRequested() const override { return quit; }

private:
    WindowRenderer(SDL_Window* window, SDL_Renderer* renderer, Resources& resources);
    void EnsureTarget();

    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* target = nullptr;
    int targetW = 0;
    int targetH = 0;
    std::unique_ptr<SdlPainter> painter;
    bool quit = false;
    bool textInput = false;
    bool pointerDown = false;
};

}  // namespace engine
