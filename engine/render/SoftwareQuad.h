// Turned and scaled pictures drawn straight into an in-memory RGBA surface.
// SDL's software triangles give these pixels at about 100 ns each; this
// draws the same two triangles, sampled and covered the same way, in a few.
// Internal to engine/render.
#pragma once

#include <SDL.h>

#include "engine/core/Math.h"

namespace engine {

// Blends a quad (screen pixels, clockwise from top-left, as two triangles
// 0-1-2 and 0-2-3) into target inside clip: the whole picture tinted by
// tint, or, without a picture, tint alone. Corners are cut to whole pixels
// and texels picked without filtering, as SDL's software renderer does, so a
// frame looks the same whichever draws it. False (nothing drawn) unless the
// target and the picture are RGBA32, and for a quad along the axes, which
// SDL draws by other rules.
bool BlendSoftwareQuad(SDL_Surface& target, const SDL_Rect& clip, const Vec2 (&corner)[4],
                       const SDL_Surface* picture, SDL_Color tint);

// Blends an upright rectangle of one colour into target inside clip, by the
// same arithmetic as SDL's software renderer's blended fill, so the pixels do
// not change; a table replaces its per-pixel divisions. False (nothing
// drawn) unless the target is RGBA32.
bool BlendSoftwareFill(SDL_Surface& target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color);

}  // namespace engine
