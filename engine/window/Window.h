// The desktop window as one SDL platform backend: it opens the window,
// translates each SDL event once, straight into the Input (pointer, wheel,
// keys, typed text), switches SDL's text input when the Input's focus says
// so, and reports resizes and the request to quit. Its renderer only draws.
// Pointer positions arrive in window coordinates and are scaled by the pixel
// density, so the rest of the engine only ever sees drawable pixels.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/Result.h"
#include "engine/core/Math.h"

namespace engine {

class Input;
class Renderer;
class Resources;

class Window {
public:
    // size is in window coordinates; fails without a display. The window is
    // made hidden, with its renderer, so that the first frame can be drawn
    // before it is on screen (Show).
    static Result<std::unique_ptr<Window>> Open(const std::string& title, Vec2 size, Resources& resources);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Renderer& GetRenderer() { return *renderer; }

    // Puts the window on screen (once; returns when it is mapped) and asks
    // for the next frame to be drawn there.
    void Show();
    bool Shown() const { return shown; }

    // Feeds every event that arrived since the last call into input, in
    // order. Returns whether the drawable size changed.
    bool PumpEvents(Input& input);
    bool QuitRequested() const { return quit; }
    // Whether the window's picture was lost since the last call (uncovered,
    // shown again, resized): the next frame is then drawn even when it
    // changes nothing.
    bool TakeRedraw() { return std::exchange(redraw, false); }
    // Sleeps until an event arrives or the seconds have passed; the event
    // stays queued for PumpEvents.
    void WaitForEvent(double seconds);

    // Whether typing goes to a text field (shows the on-screen keyboard where
    // there is one).
    void SetTextInput(bool active);

private:
    struct Handle;
    explicit Window(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> handle;
    std::unique_ptr<Renderer> renderer;
    bool quit = false;
    bool textInput = false;
    bool redraw = true;
    bool shown = false;
};

// Whether a real window can open here (a desktop session, not a server).
bool DisplayAvailable();

}  // namespace engine
