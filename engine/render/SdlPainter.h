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
    // With softwareTarget (the surface a software renderer draws into),
    // turned and scaled pictures are drawn into it directly, which is many
    // times faster than SDL's software triangles and gives the same pixels.
    SdlPainter(SDL_Renderer* renderer, Resources& resources, SDL_Surface* softwareTarget = nullptr);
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
    // picture is the texture's pixels where the painter has them (sprites).
    void DrawQuad(const Vec2 (&corner)[4], SDL_Texture* texture, const SDL_Surface* picture, Color color,
                  const Rect& uv);
    // The same as DrawQuad for an upright quad, through SDL's rectangle fill or
    // copy; false (nothing drawn) where that would not give the same pixels.
    bool DrawUpright(const Vec2 (&corner)[4], SDL_Texture* texture, SDL_Color color, const Rect& uv);
    void SetClip(const SDL_Rect* rect);
    void Evict();

    SDL_Renderer* renderer;
    Resources& resources;
    SDL_Surface* softwareTarget;
    SDL_Rect clip{};  // in force on softwareTarget
    std::unordered_map<uint64_t, Cached> sprites;
    std::unordered_map<uint64_t, Cached> texts;
    uint64_t frame = 0;
};

}  // namespace engine
