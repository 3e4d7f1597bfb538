// The drawing code both backends share: plays a DrawList back on an SDL
// renderer, uploading sprite textures once and text blocks once per layout.
// Internal to engine/render.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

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

    // Frees the sprite textures, scaled copies and text blocks that list does
    // not draw (the commands under the kept picture count as drawn).
    void ForgetUnused(const DrawList& list);

    // Textures alive now (sprites and text blocks); for tests of the cache.
    size_t TextureCount() const { return sprites.size() + texts.size(); }
    // Pictures kept scaled to a size they are drawn at.
    size_t ScaledCopyCount() const;

    // On a software target, the bottom of the frame that is the same as the
    // last frame's (its first commands, equal field for field) is kept as a
    // picture: the next frame starts from a copy of it and draws only the
    // commands after it. Any change among those first commands, or of the
    // background, drops the picture. Off, every command is drawn every frame.
    void SetRetainStill(bool on) { retainStill = on; }
    // Commands of the last frame that came from the kept picture, undrawn.
    size_t RetainedCommands() const { return retained; }

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        uint64_t lastFrame = 0;
        // On a software target: the texture's own pixels seen as a surface
        // (no copy), which the painter's software paths draw from.
        SDL_Surface* pixels = nullptr;
        size_t bytes = 0;  // a text block's
    };
    void Forget(Cached& cached);

    // The sprite's texture, made on first use; the texture then holds the
    // only copy of its pixels (the sprite's own are given back).
    Cached* SpriteTexture(const Sprite& sprite);
    SDL_Texture* TextTexture(const TextLayout& layout);
    // A sprite's quad, a text block's (its texture) or, with neither, a fill.
    // A sprite's texture is made only where a path needs it: on a software
    // target most pictures are drawn from the sprite's own pixels.
    void DrawQuad(const Vec2 (&corner)[4], const Sprite* sprite, SDL_Texture* text, Color color,
                  const Rect& uv);
    // A whole picture drawn upright at another size on the software target,
    // from a copy scaled once to that size as SDL scales it for each copy;
    // false (nothing drawn) where that would not give SDL's pixels.
    bool DrawPrescaled(const SDL_Rect& to, const Sprite& sprite, SDL_Color color);
    // An opaque picture drawn untinted at a size first seen, scaled as SDL
    // scales it straight into the target; false where it is not that.
    bool DrawScaledOpaque(const SDL_Rect& to, const Sprite& sprite, SDL_Color color);
    // The same as DrawQuad for an upright quad, through SDL's rectangle fill or
    // copy; false (nothing drawn) where that would not give the same pixels.
    bool DrawUpright(const Vec2 (&corner)[4], const Sprite* sprite, SDL_Texture* text, SDL_Color color,
                     const Rect& uv);
    void SetClip(const SDL_Rect* rect);
    void Evict();
    static size_t SurfaceBytes(const SDL_Surface* surface);

    // Which commands come from the kept picture and after which one a new
    // picture is kept (none: past the end), from this frame's list and the last.
    void PlanStill(const DrawList& list, SDL_Color background, size_t& keep, size_t& saveAt);
    void SaveStill(size_t commands);
    void RestoreStill();

    SDL_Renderer* renderer;
    Resources& resources;
    SDL_Surface* softwareTarget;
    SDL_Rect clip{};  // in force on softwareTarget
    std::unordered_map<uint64_t, Cached> sprites;
    std::unordered_map<uint64_t, Cached> texts;
    struct Scaled {
        SDL_Surface* surface = nullptr;  // null until the size is drawn a second time
        uint64_t lastFrame = 0;
        bool failed = false;
        bool standsIn = false;  // for the picture's texture, which has gone
    };
    struct ScaledKey {
        uint64_t picture;
        int w;
        int h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        size_t operator()(const ScaledKey& k) const {
            return std::hash<uint64_t>{}(k.picture * 1000003u ^ (static_cast<uint64_t>(k.w) << 32) ^
                                         static_cast<uint64_t>(k.h));
        }
    };
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled;
    size_t scaledBytes = 0;  // of the copies made
    // Frees the copies drawn longest ago, not this frame's, until the copies
    // and one more of extra bytes fit the budget.
    void MakeRoomForScaled(size_t extra);
    size_t textBytes = 0;  // of the text blocks kept
    void MakeRoomForTexts(size_t extra);
    uint64_t frame = 0;

    bool retainStill = true;
    std::vector<DrawList::Key> keys;      // this frame's commands
    std::vector<DrawList::Key> lastKeys;  // the last frame's
    SDL_Color lastBackground{};
    std::vector<uint8_t> still;  // the target's pixels after the first stillCount commands
    size_t stillCount = 0;       // 0: no picture kept
    size_t retained = 0;
};

}  // namespace engine
