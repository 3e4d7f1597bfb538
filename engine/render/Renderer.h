// Where frames go: a window on the desktop (engine/render/sdl/, opened by the
// platform backend in engine/window/) or a software surface in memory
// (engine/render/headless/). Both play back the same DrawList with the same
// SDL drawing code, so a headless capture shows what the window shows. A
// renderer only draws: events and text input belong to the window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Bitmap.h"

namespace engine {

class DrawList;
class Resources;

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
    virtual Result<Bitmap> Capture() = 0;

    // Gives back what shown (the list presented last) does not draw: the
    // textures, scaled copies and text blocks of a screen that has gone. The
    // engine calls it after the first frame of a new scene.
    virtual void ForgetUnused(const DrawList& shown) = 0;
    Result<void> SavePng(const std::filesystem::path& file);

    Color background{0, 0, 0, 1};
    // Headless: frames start from a kept picture of the bottom that is the
    // same as the last frame's and draw only what follows it (same pixels).
    // False draws every command of every frame.
    bool retainStill = true;
};

// The headless renderer: draws into a surface of size pixels.
Result<std::unique_ptr<Renderer>> CreateHeadlessRenderer(Vec2 size, Resources& resources);

}  // namespace engine
