// Where frames go: a window on the desktop (engine/render/sdl/) or a
// software surface in memory (engine/render/headless/). Both play back the
// same DrawList with the same SDL drawing code, so a headless capture shows
// what the window shows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Backend.h"
#include "engine/render/Image.h"

namespace engine {

class DrawList;
class Resources;

// What the window reports between frames, in drawable pixels (the window's
// pixel density already applied). The engine hands these to its Input.
struct WindowEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, Text, KeyDown, Resized, Quit };
    Kind kind = Kind::PointerMove;
    Vec2 position;      // pointer events and Wheel
    std::string text;   // Text: typed UTF-8; KeyDown: the key's name (see KeyName)
    float notches = 0;  // Wheel: positive away from the user
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Drawable size in pixels.
    virtual Vec2 OutputSize() const = 0;
    // Drawable pixels per window coordinate: 2 on a double-density screen.
    virtual float PixelDensity() const = 0;

    // Clears to the background, plays the list back and shows the frame.
    virtual void Present(const DrawList& list) = 0;

    // The last presented frame as 24-bit RGB, full output size.
    virtual Result<Image> Capture() = 0;
    Result<void> SavePng(const std::filesystem::path& file);

    // Appends the events that arrived since the last call; nothing headless.
    virtual void PollEvents(std::vector<WindowEvent>& out) = 0;
    // Whether typing goes to a text field (shows the on-screen keyboard where
    // there is one).
    virtual void SetTextInput(bool active) = 0;

    virtual bool QuitRequested() const = 0;

    Color background{0, 0, 0, 1};
};

// Key names in KeyDown events: a printable key is its lower-case character
// ("k", "1", " "); others are "return", "backspace", "delete", "escape",
// "back" (the phone's back button), "tab", "left", "right", "up", "down",
// "home", "end".
//
// Makes the renderer of a backend. The window opens at size (in window
// coordinates) with the given title; headless draws into a surface of that
// size in pixels.
Result<std::unique_ptr<Renderer>> CreateRenderer(Backend backend, Vec2 size, Resources& resources,
                                                 const std::string& title);

}  // namespace engine
