// SDL's window and its events.
#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/input/Input.h"
#include "engine/render/sdl/WindowRenderer.h"
#ifdef __EMSCRIPTEN__
#include "engine/window/browser/BrowserTyping.h"
#endif

namespace engine {

namespace {

// The engine's key names (see Input.h), or null for keys it ignores.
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
    // SDL key codes in this range equal their ASCII characters, so the code itself becomes a
    // one-letter name. That name lives in the caller's buffer, which needs room for two chars and
    // must outlive the returned pointer; the names above are literals.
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

#ifdef __EMSCRIPTEN__
// The page's canvas is on screen already.
constexpr Uint32 kHiddenAtFirst = 0;
#else
// The window stays hidden until Show is called.
constexpr Uint32 kHiddenAtFirst = SDL_WINDOW_HIDDEN;
#endif

// Owns both the window and one start of the SDL subsystems. The window is destroyed first because
// it belongs to the video subsystem that is then released.
struct Window::Handle {
    SDL_Window* window = nullptr;
    ~Handle() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

// Each step relies on the one before: subsystems, window, then the renderer that draws into it. A
// failure returns an Error with the reason, and whatever was already started is undone by the
// Handle.
Result<std::unique_ptr<Window>> Window::Open(const std::string& title, Vec2 size, Resources& resources) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return Error{std::string("cannot start video: ") + SDL_GetError()};
    }
    // SDL holds the screen saver off once video starts; the app holds it off
    // itself where it must (SystemServices::KeepScreenAwake).
    SDL_EnableScreenSaver();
    // Created only once the subsystems have started, so its destructor balances exactly that start
    // on every return below, also when no window was made.
    auto handle = std::make_unique<Handle>();
    // Fingers are read as fingers (a second one scrolls); a mouse press SDL
    // made from a touch, or a touch made from the mouse, would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL reads this hint when a texture is created, so it is set before the renderer exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    handle->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(1, static_cast<int>(std::lround(size.x))),
                                      std::max(1, static_cast<int>(std::lround(size.y))),
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | kHiddenAtFirst);
    // The SDL message is copied into the Error before the handle's destructor runs and makes
    // further SDL calls.
    if (!handle->window) return Error{std::string("cannot open the window: ") + SDL_GetError()};
    auto renderer = WindowRenderer::Create(handle->window, resources);
    if (!renderer) return Error{renderer.ErrorText()};
    SDL_StopTextInput();  // until a field takes the focus
    auto window = std::unique_ptr<Window>(new Window(std::move(handle)));
    window->renderer = std::move(renderer.Value());
    return window;
}

Window::Window(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}

// Resetting in the body makes the renderer go before any member is destroyed, so the order in
// which the members are declared does not matter.
Window::~Window() {
    renderer.reset();  // it draws into the window
}

// Empties SDL's queue, passing input on in the order it arrived. The result tells only whether the
// size changed during this call; quit and redraw are members that this function sets but never
// clears.
bool Window::PumpEvents(Input& input) {
    // SDL reports the mouse in window units, while Input receives pixels: at density 2 a click at
    // (100, 50) becomes (200, 100).
    const float density = renderer->PixelDensity();
    auto at = [density](int x, int y) {
        return Vec2{static_cast<float>(x) * density, static_cast<float>(y) * density};
    };
    // Fingers come normalised to the window, 0 to 1 across.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(handle->window, &width, &height);
    // A finger at 0.5 across a window 400 units wide, at density 2, lands at pixel 400, the same
    // space as the mouse positions.
    auto fingerAt = [&](const SDL_TouchFingerEvent& finger) {
        return Vec2{finger.x * static_cast<float>(width) * density,
                    finger.y * static_cast<float>(height) * density};
    };
    bool resized = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL made from a touch carry this id; skipping them keeps one
                // tap from arriving both as a pointer and as a finger.
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    input.PointerDown(at(event.button.x, event.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    input.PointerUp(at(event.button.x, event.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    input.PointerMove(at(event.motion.x, event.motion.y));
                break;
            case SDL_FINGERDOWN:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    input.FingerDown(event.tfinger.fingerId, fingerAt(event.tfinger));
                break;
            case SDL_FINGERMOTION:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    input.FingerMove(event.tfinger.fingerId, fingerAt(event.tfinger));
                break;
            case SDL_FINGERUP:
                if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                    input.FingerUp(event.tfinger.fingerId, fingerAt(event.tfinger));
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0;
                int y = 0;
                // The pointer's place is asked for separately, so that the wheel can act on what
                // lies under it.
                SDL_GetMouseState(&x, &y);
                float notches = static_cast<float>(event.wheel.y);
                // With a flipped ("natural") direction SDL reports the opposite sign; negating
                // restores the usual one, where positive means away from the user.
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                // A purely sideways scroll has y 0 and is dropped here.
                if (notches != 0) input.Wheel(at(x, y), notches);
                break;
            }
            case SDL_TEXTINPUT:
                // The UTF-8 text sits inside the event, which the next poll overwrites.
                input.TextInput(event.text.text);
                break;
            case SDL_KEYDOWN: {
                // May hold the name passed to KeyDown, so that pointer is good only within this
                // case. Repeats of a held key are not filtered out and arrive as further key
                // downs.
                char printable[2];
                if (const char* name = KeyName(event.key.keysym.sym, printable)) input.KeyDown(name);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    // SDL sends this for every size change, whether the user or a call made it, so
                    // SDL_WINDOWEVENT_RESIZED needs no case of its own.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        resized = true;
                        redraw = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    // The window's picture may be gone, but its size is the same, so these ask for
                    // a redraw without reporting a resize.
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                        redraw = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return resized;
}

void Window::Show() {
    if (shown) return;
    shown = true;
    SDL_ShowWindow(handle->window);
    redraw = true;
}

void Window::WaitForEvent(double seconds) {
    // Rounded to whole milliseconds: 0.016 waits up to 16, while 0.0004 or a negative time becomes
    // 0 and returns at once.
    const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
    // With a null event SDL leaves what arrived in the queue, so the next PumpEvents still sees
    // it.
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

void Window::SetTextInput(bool active) {
    // Only a change gets through, so repeating the current state does not restart SDL's text input
    // or call BrowserTyping again.
    if (active == textInput) return;
    textInput = active;
    if (active) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
#ifdef __EMSCRIPTEN__
    BrowserTyping(active);
#endif
}

bool DisplayAvailable() {
#if defined(__linux__)
    // Without a desktop session SDL would only try its drivers and complain
    // about them on the terminal.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
#endif
    // Video is started just for this question and released below; SDL counts these starts, so a
    // window already open keeps its own.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Asked before the subsystem is released, since there may be no current driver afterwards. The
    // null check matters because a string_view cannot be built from a null pointer.
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // SDL's "dummy" and "offscreen" drivers start without a screen, so a successful start alone
    // does not prove that there is a display.
    bool real = SDL_GetNumVideoDisplays() > 0 && driver != "dummy" && driver != "offscreen";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

}  // namespace engine
