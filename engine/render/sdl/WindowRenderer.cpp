// SDL window, renderer and event translation. Pointer positions arrive in
// window coordinates and are scaled by the pixel density, so the rest of the
// engine only ever sees drawable pixels.
#include "engine/render/sdl/WindowRenderer.h"

#include <cmath>

namespace engine {

namespace {

// The engine's key names (see Renderer.h), or null for keys it ignores.
const char* KeyName(SDL_Keycode key, char* printable) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "return";
        case SDLK_BACKSPACE:
            return "backspace";
        case SDLK_DELETE:
            return "delete";
        case SDLK_ESCAPE:
            return "escape";
        case SDLK_AC_BACK:
            return "back";
        case SDLK_TAB:
            return "tab";
        case SDLK_LEFT:
            return "left";
        case SDLK_RIGHT:
            return "right";
        case SDLK_UP:
            return "up";
        case SDLK_DOWN:
            return "down";
        case SDLK_HOME:
            return "home";
        case SDLK_END:
            return "end";
        default:
            break;
    }
    if (key >= 32 && key < 127) {
        char c = static_cast<char>(key);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        printable[0] = c;
        printable[1] = '\0';
        return printable;
    }
    return nullptr;
}

}  // namespace

Result<std::unique_ptr<Renderer>> WindowRenderer::Create(Vec2 size, Resources& resources,
                                                         const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return Error{std::string("cannot start video: ") + SDL_GetError()};
    }
    // A touch arrives as a mouse press as well; the engine listens to the mouse only.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(1, static_cast<int>(std::lround(size.x))),
                                          std::max(1, static_cast<int>(std::lround(size.y))),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::string error = std::string("cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return Error{error};
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        std::string error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return Error{error};
    }
    SDL_StopTextInput();  // until a field takes the focus
    return std::unique_ptr<Renderer>(new WindowRenderer(window, renderer, resources));
}

WindowRenderer::WindowRenderer(SDL_Window* window, SDL_Renderer* renderer, Resources& resources)
    : window(window), renderer(renderer), painter(std::make_unique<SdlPainter>(renderer, resources)) {}

WindowRenderer::~WindowRenderer() {
    painter.reset();
    if (target) SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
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
    if (windowW <= 0) return 1;
    return OutputSize().x / static_cast<float>(windowW);
}

void WindowRenderer::EnsureTarget() {
    const Vec2 size = OutputSize();
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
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
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, target, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
}

Result<Image> WindowRenderer::Capture() {
    if (!target) return Error{"no frame has been drawn"};
    Image image(targetW, targetH, 3);
    SDL_SetRenderTarget(renderer, target);
    int status =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(), image.width * 3);
    SDL_SetRenderTarget(renderer, nullptr);
    if (status != 0) return Error{std::string("cannot read the frame: ") + SDL_GetError()};
    return image;
}

void WindowRenderer::PollEvents(std::vector<WindowEvent>& out) {
    const float density = PixelDensity();
    auto at = [density](int x, int y) {
        return Vec2{static_cast<float>(x) * density, static_cast<float>(y) * density};
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit = true;
                out.push_back({WindowEvent::Kind::Quit, {}, {}});
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button != SDL_BUTTON_LEFT) break;
                pointerDown = true;
                out.push_back({WindowEvent::Kind::PointerDown, at(event.button.x, event.button.y), {}});
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT) break;
                pointerDown = false;
                out.push_back({WindowEvent::Kind::PointerUp, at(event.button.x, event.button.y), {}});
                break;
            case SDL_MOUSEMOTION:
                out.push_back({WindowEvent::Kind::PointerMove, at(event.motion.x, event.motion.y), {}});
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0;
                int y = 0;
                SDL_GetMouseState(&x, &y);
                float notches = static_cast<float>(event.wheel.y);
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                if (notches != 0) out.push_back({WindowEvent::Kind::Wheel, at(x, y), {}, notches});
                break;
            }
            case SDL_TEXTINPUT:
                out.push_back({WindowEvent::Kind::Text, {}, event.text.text});
                break;
            case SDL_KEYDOWN: {
                char printable[2];
                if (const char* name = KeyName(event.key.keysym.sym, printable)) {
                    out.push_back({WindowEvent::Kind::KeyDown, {}, name});
                }
                break;
            }
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    out.push_back({WindowEvent::Kind::Resized, OutputSize(), {}});
                }
                break;
            default:
                break;
        }
    }
}

void WindowRenderer::SetTextInput(bool active) {
    if (active == textInput) return;
    textInput = active;
    if (active) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace engine
