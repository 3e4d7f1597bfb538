// The drawing code both backends share: plays a DrawList back on an SDL
// renderer, uploading sprite textures once and text blocks once per layout.
// Internal to engine/render.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class DrawList;
class Resources;
class Sprite;
struct TextLayout;

class SdlPainter {
public:
    SdlPainter(SDL_Renderer* renderer, Resources& resources);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // Draws the list onto the renderer's current target, cleared first.
    void Paint(const DrawList& list, Color background);

    // Textures alive now (sprites and text blocks); for tests of the cache.
    size_t TextureCount() const { return sprites.size() + texts.size(); }

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
    };

    SDL_Texture* SpriteTexture(const Sprite& sprite);
    SDL_Texture* TextTexture(const TextLayout& layout);
    void DrawQuad(const Vec2 (&corner)[4], SDL_Texture* texture, Color color, const Rect& uv);
    // The same as DrawQuad for an upright quad, through SDL's rectangle fill or
    // copy; false (nothing drawn) where that would not give the same pixels.
    bool DrawUpright(const Vec2 (&corner)[4], SDL_Texture* texture, SDL_Color color, const Rect& uv);
    void Evict();

    SDL_Renderer* renderer;
    Resources& resources;
    std::unordered_map<uint64_t, Cached> sprites;
    std::unordered_map<uint64_t, Cached> texts;
    uint64_t frame = 0;
};

}  // namespace engine
