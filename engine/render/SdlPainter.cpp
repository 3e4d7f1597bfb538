// Quads go through SDL_RenderGeometry (two triangles), which turns and
// foreshortens textures on the software renderer as well as on a GPU.
#include "engine/render/SdlPainter.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/render/SoftwareQuad.h"
#include "engine/render/TextLayout.h"

namespace engine {

namespace {

// Text blocks not drawn for this many frames give their texture back.
constexpr uint64_t kTextKeepFrames = 120;
// And sooner when the kept blocks pass this (a text laid out anew every
// frame of an animation leaves a block a frame). A screen draws a few
// hundred kilobytes of text; the rest is texts it has left behind.
constexpr size_t kTextBudgetBytes = size_t{512} << 10;
// Sprites' textures too, and the scaled copies that stand in for them.
// Enlarged copies go sooner: a copy helps a picture drawn at one size frame
// after frame, and the sizes an animation passed through (a card turning
// over) are seldom drawn again.
constexpr uint64_t kSpriteKeepFrames = 120;
constexpr uint64_t kScaledKeepFrames = 20;
// The scaled copies together stay under this; beyond it the copies drawn
// longest ago go first (a copy only saves time, never changes a pixel).
constexpr size_t kScaledBudgetBytes = size_t{3} << 20;
constexpr uint64_t kEvictEvery = 10;

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, Resources& resources, SDL_Surface* softwareTarget)
    : renderer(renderer), resources(resources), softwareTarget(softwareTarget) {}

SdlPainter::~SdlPainter() {
    for (auto& [id, c] : sprites) Forget(c);
    for (auto& [id, c] : texts) SDL_DestroyTexture(c.texture);
    for (auto& [key, c] : scaled) SDL_FreeSurface(c.surface);
}

SdlPainter::Cached* SdlPainter::SpriteTexture(const Sprite& sprite) {
    auto it = sprites.find(sprite.Id());
    if (it == sprites.end()) {
        Cached made{nullptr, frame, nullptr, 0};
        if (SDL_Surface* picture = sprite.Surface()) {
            if (softwareTarget) {
                // A streaming texture of the sprite's own format: the software
                // renderer keeps its pixels as a surface of that format, which
                // the painter may read, so no second copy is kept.
                made.texture = SDL_CreateTexture(renderer, picture->format->format,
                                                 SDL_TEXTUREACCESS_STREAMING, picture->w, picture->h);
                void* pixels = nullptr;
                int pitch = 0;
                if (made.texture &&
                    SDL_UpdateTexture(made.texture, nullptr, picture->pixels, picture->pitch) == 0 &&
                    SDL_LockTexture(made.texture, nullptr, &pixels, &pitch) == 0) {
                    SDL_UnlockTexture(made.texture);  // the software renderer's pixels stay where they are
                    made.pixels = SDL_CreateRGBSurfaceWithFormatFrom(pixels, picture->w, picture->h, 32,
                                                                     pitch, picture->format->format);
                }
                if (!made.pixels && made.texture) {
                    SDL_DestroyTexture(made.texture);
                    made.texture = nullptr;
                }
            } else {
                made.texture = SDL_CreateTextureFromSurface(renderer, picture);
            }
            if (made.texture) {
                SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(made.texture, SDL_ScaleModeLinear);
                sprite.ReleasePixels();
            }
        }
        it = sprites.emplace(sprite.Id(), made).first;
    }
    it->second.lastFrame = frame;
    return &it->second;
}

void SdlPainter::Forget(Cached& cached) {
    SDL_FreeSurface(cached.pixels);
    SDL_DestroyTexture(cached.texture);
    cached = {};
}

SDL_Texture* SdlPainter::TextTexture(const TextLayout& layout) {
    auto it = texts.find(layout.id);
    if (it != texts.end()) {
        it->second.lastFrame = frame;
        return it->second.texture;
    }
    SDL_Texture* texture = nullptr;
    TTF_Font* font = resources.GetFont(layout.face, layout.pixelSize);
    const int w = static_cast<int>(layout.bounds.w);
    const int h = static_cast<int>(layout.bounds.h);
    if (font && w > 0 && h > 0) {
        std::unique_ptr<SDL_Surface, SurfaceDeleter> block(
            SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        if (block) {
            // White glyphs on transparent white: blending keeps the colour
            // white at the glyphs' soft edges, and the draw colour tints it.
            SDL_FillRect(block.get(), nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
            // Runs of the symbol font sit on the face's baseline.
            TTF_Font* symbols = nullptr;
            for (const TextLine& line : layout.lines)
                if (!symbols) symbols = SymbolFontFor(resources, font, line.text, layout.pixelSize);
            const int rise = symbols ? TTF_FontAscent(font) - TTF_FontAscent(symbols) : 0;
            for (const TextLine& line : layout.lines) {
                if (line.text.empty()) continue;
                int x = static_cast<int>(std::lround(line.x - layout.bounds.x));
                const int y = static_cast<int>(std::lround(line.y - layout.bounds.y));
                for (const TextRun& run : SplitRuns(font, symbols, line.text)) {
                    if (run.text.empty()) continue;
                    std::unique_ptr<SDL_Surface, SurfaceDeleter> rendered(TTF_RenderUTF8_Blended(
                        run.symbols ? symbols : font, run.text.c_str(), SDL_Color{255, 255, 255, 255}));
                    if (!rendered) continue;
                    SDL_Rect at{x, run.symbols ? y + rise : y, rendered->w, rendered->h};
                    SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_BLEND);
                    SDL_BlitSurface(rendered.get(), nullptr, block.get(), &at);
                    x += rendered->w;
                }
            }
            texture = SDL_CreateTextureFromSurface(renderer, block.get());
            if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
    }
    const size_t bytes = texture ? static_cast<size_t>(w) * h * 4 : 0;
    MakeRoomForTexts(bytes);
    textBytes += bytes;
    texts.emplace(layout.id, Cached{texture, frame, nullptr, bytes});
    return texture;
}

bool SdlPainter::DrawUpright(const Vec2 (&corner)[4], const Sprite* sprite, SDL_Texture* text,
                             SDL_Color color, const Rect& uv) {
    // The corners round as the triangles' do, so neighbours still share edges.
    const int left = static_cast<int>(std::lround(corner[0].x));
    const int top = static_cast<int>(std::lround(corner[0].y));
    const SDL_Rect to{left, top, static_cast<int>(std::lround(corner[1].x)) - left,
                      static_cast<int>(std::lround(corner[3].y)) - top};
    if (to.w <= 0 || to.h <= 0) return false;  // mirrored or empty
    if (!sprite && !text) {
        // Opaque fills replace the pixels: the same result as blending, without the per-pixel blend.
        if (color.a == 0) return true;
        // Translucent fills (a dimmed cover over the whole screen) are blended
        // here by SDL's own arithmetic, several times faster than its fill.
        if (softwareTarget && color.a < 255) {
            SDL_RenderFlush(renderer);  // what SDL has queued lies beneath
            if (BlendSoftwareFill(*softwareTarget, clip, to, color)) return true;
        }
        SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
        if (color.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, &to);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return true;
    }
    // Only a copy at the texture's own size: a scaled copy would filter
    // differently from the triangles and change what the frame looks like.
    int width = sprite ? sprite->Width() : 0;
    int height = sprite ? sprite->Height() : 0;
    if (!sprite && SDL_QueryTexture(text, nullptr, nullptr, &width, &height) != 0) return false;
    const float from[4] = {uv.x * static_cast<float>(width), uv.y * static_cast<float>(height),
                           uv.w * static_cast<float>(width), uv.h * static_cast<float>(height)};
    for (float v : from) {
        if (std::abs(v - std::round(v)) > 0.01f) return false;
    }
    const SDL_Rect source{static_cast<int>(std::lround(from[0])), static_cast<int>(std::lround(from[1])),
                          static_cast<int>(std::lround(from[2])), static_cast<int>(std::lround(from[3]))};
    if (source.w != to.w || source.h != to.h) return false;
    SDL_Texture* texture = text;
    if (sprite) {
        const Cached* cached = SpriteTexture(*sprite);
        texture = cached->texture;
    }
    if (!texture) return false;
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopy(renderer, texture, &source, &to);
    // Triangles take their colour from the vertices; leave the texture untinted for them.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

size_t SdlPainter::ScaledCopyCount() const {
    return static_cast<size_t>(
        std::count_if(scaled.begin(), scaled.end(), [](const auto& entry) { return entry.second.surface; }));
}

bool SdlPainter::DrawPrescaled(const SDL_Rect& to, const Sprite& sprite, SDL_Color color) {
    if (softwareTarget->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    // SDL cuts a scaled copy that reaches out of the clip region from a part
    // of the picture scaled anew, which a cut of the scaled picture does not match.
    SDL_Rect inside;
    if (!SDL_IntersectRect(&to, &clip, &inside) || !SDL_RectEquals(&inside, &to)) return false;
    if (to.x < 0 || to.y < 0 || to.x + to.w > softwareTarget->w || to.y + to.h > softwareTarget->h)
        return false;
    auto [it, first] = scaled.try_emplace(ScaledKey{sprite.Id(), to.w, to.h}, Scaled{nullptr, frame, false});
    Scaled& entry = it->second;
    entry.lastFrame = frame;
    // A size seen once is left to SDL: a picture growing or shrinking on
    // screen would otherwise leave a copy at every size it passes.
    if (first) return DrawScaledOpaque(to, sprite, color);
    if (!entry.surface && !entry.failed) {
        const Cached* cached = SpriteTexture(sprite);
        SDL_Surface* picture = cached->pixels;
        if (picture && picture->format->format == SDL_PIXELFORMAT_RGBA32) {
            MakeRoomForScaled(static_cast<size_t>(to.w) * to.h * 4);
            entry.surface = SDL_CreateRGBSurfaceWithFormat(0, to.w, to.h, 32, SDL_PIXELFORMAT_RGBA32);
            if (entry.surface && SDL_SoftStretchLinear(picture, nullptr, entry.surface, nullptr) != 0) {
                SDL_FreeSurface(entry.surface);
                entry.surface = nullptr;
            }
        }
        entry.failed = !entry.surface;
        if (entry.surface) {
            scaledBytes += static_cast<size_t>(entry.surface->pitch) * entry.surface->h;
            // A copy no larger than the picture draws it at this size from now
            // on and stands in for its full-size texture, which goes (the game
            // table's felt: 2 MB) and is decoded again only if the picture is
            // drawn some other way. An enlarged copy is the dearer form to keep.
            entry.standsIn = to.w * to.h <= picture->w * picture->h;
            if (auto texture = sprites.find(sprite.Id()); entry.standsIn && texture != sprites.end()) {
                Forget(texture->second);
                sprites.erase(texture);
            }
        }
    }
    SDL_Surface* copy = entry.surface;
    if (!copy) return false;
    SDL_RenderFlush(renderer);  // what SDL has queued lies beneath
    SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(copy, color.r, color.g, color.b);
    SDL_SetSurfaceAlphaMod(copy, color.a);
    SDL_Rect from{0, 0, to.w, to.h};
    SDL_Rect at = to;
    return SDL_LowerBlit(copy, &from, softwareTarget, &at) == 0;
}

bool SdlPainter::DrawScaledOpaque(const SDL_Rect& to, const Sprite& sprite, SDL_Color color) {
    // SDL scales a picture into a copy of its drawn size and blends that in;
    // an opaque picture drawn untinted blends to that copy itself, so it is
    // scaled straight into the target: the same pixels without the copy
    // (2 MB for a backdrop enlarged to the screen).
    if (!sprite.Opaque() || color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255)
        return false;
    SDL_Surface* picture = SpriteTexture(sprite)->pixels;
    if (!picture || picture->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    SDL_RenderFlush(renderer);  // what SDL has queued lies beneath
    SDL_Rect at = to;
    return SDL_SoftStretchLinear(picture, nullptr, softwareTarget, &at) == 0;
}

void SdlPainter::DrawQuad(const Vec2 (&corner)[4], const Sprite* sprite, SDL_Texture* text, Color color,
                          const Rect& uv) {
    const float kU[4] = {uv.x, uv.x + uv.w, uv.x + uv.w, uv.x};
    const float kV[4] = {uv.y, uv.y, uv.y + uv.h, uv.y + uv.h};
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_Vertex vertices[4];
    const SDL_Color c = ToSdl(color);
    // Upright quads land on whole pixels: neighbours (the parts of a sliced
    // image, rows of a list) then share exact edges, with no seam between.
    const bool upright =
        std::abs(corner[1].y - corner[0].y) < 0.001f && std::abs(corner[3].x - corner[0].x) < 0.001f;
    // Two triangles cost the software renderer several times what a rectangle
    // fill or a plain copy does, so upright quads take those where they can.
    if (upright && DrawUpright(corner, sprite, text, c, uv)) return;
    Vec2 at[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = upright ? Vec2{std::round(corner[i].x), std::round(corner[i].y)} : corner[i];
    }
    // Fills and whole pictures only: for part of a picture SDL picks its
    // texels by a rule this does not follow.
    const bool wholeUv = uv.x == 0 && uv.y == 0 && uv.w == 1 && uv.h == 1;
    // A scaled copy needs no texture of the picture, so it is tried first.
    if (softwareTarget && upright && sprite && wholeUv) {
        const int left = static_cast<int>(at[0].x);
        const int top = static_cast<int>(at[0].y);
        const SDL_Rect to{left, top, static_cast<int>(at[1].x) - left, static_cast<int>(at[3].y) - top};
        if (to.w > 0 && to.h > 0 && DrawPrescaled(to, *sprite, c)) return;
    }
    const Cached* cached = sprite ? SpriteTexture(*sprite) : nullptr;
    if (sprite && !cached->texture) return;
    const SDL_Surface* picture = cached ? cached->pixels : nullptr;
    const bool wholePicture = picture && wholeUv;
    if (softwareTarget && ((!sprite && !text) || wholePicture)) {
        SDL_RenderFlush(renderer);  // what SDL has queued lies beneath
        if (BlendSoftwareQuad(*softwareTarget, clip, at, picture, c)) return;
    }
    SDL_Texture* texture = cached ? cached->texture : text;
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = {at[i].x, at[i].y};
        vertices[i].color = c;
        vertices[i].tex_coord = {kU[i], kV[i]};
    }
    SDL_RenderGeometry(renderer, texture, vertices, 4, kIndices, 6);
}

void SdlPainter::PlanStill(const DrawList& list, SDL_Color background, size_t& keep, size_t& saveAt) {
    list.Keys(keys);
    // The commands this frame shares with the last one, from the first.
    size_t same = 0;
    const bool sameBackground = std::memcmp(&background, &lastBackground, sizeof background) == 0;
    if (sameBackground) {
        const size_t most = std::min(keys.size(), lastKeys.size());
        while (same < most && keys[same] == lastKeys[same]) ++same;
    }
    // The kept picture holds the last frame's first stillCount commands, so
    // it stands while those are all unchanged.
    if (stillCount > same || still.size() != static_cast<size_t>(softwareTarget->pitch) * softwareTarget->h)
        stillCount = 0;
    keep = stillCount;
    saveAt = SIZE_MAX;
    if (same > stillCount) {
        // Without a picture yet, starting from a copy of the screen beats
        // clearing it and drawing only when the still part paints a good share
        // of it with pictures or blends (an opaque fill costs what the copy does).
        const float width = static_cast<float>(softwareTarget->w);
        const float height = static_cast<float>(softwareTarget->h);
        double painted = 0;
        for (size_t i = 0; i < same && stillCount == 0; ++i) {
            const DrawList::Command& command = list.Commands()[i];
            if (command.kind == DrawList::Command::Kind::Clip) continue;
            if (command.kind == DrawList::Command::Kind::Quad && !command.sprite && command.color.a >= 1)
                continue;
            const Rect b = DrawList::BoundsOf(command.quad);
            painted +=
                static_cast<double>(std::clamp(b.x + b.w, 0.0f, width) - std::clamp(b.x, 0.0f, width)) *
                (std::clamp(b.y + b.h, 0.0f, height) - std::clamp(b.y, 0.0f, height));
        }
        if (stillCount > 0 || painted >= static_cast<double>(width) * height / 2) saveAt = same;
    }
    std::swap(keys, lastKeys);
    lastBackground = background;
}

void SdlPainter::SaveStill(size_t commands) {
    SDL_RenderFlush(renderer);  // what SDL has queued belongs in the picture
    const auto* pixels = static_cast<const uint8_t*>(softwareTarget->pixels);
    still.assign(pixels, pixels + static_cast<size_t>(softwareTarget->pitch) * softwareTarget->h);
    stillCount = commands;
}

void SdlPainter::RestoreStill() {
    SDL_RenderFlush(renderer);
    std::memcpy(softwareTarget->pixels, still.data(), still.size());
}

void SdlPainter::Paint(const DrawList& list, Color background) {
    ++frame;
    SetClip(nullptr);
    const SDL_Color bg = ToSdl(background);
    size_t keep = 0;
    size_t saveAt = SIZE_MAX;
    if (softwareTarget && retainStill) {
        PlanStill(list, bg, keep, saveAt);
    } else {
        stillCount = 0;
        lastKeys.clear();
    }
    retained = keep;
    if (keep > 0) {
        RestoreStill();  // it covers the whole target, the clear included
    } else {
        // A picture no longer of use goes before the frame is drawn: a frame
        // drawn whole is where SDL scales pictures through copies of their
        // drawn size, and the two together are the game's highest memory.
        // (Making it again costs the page faults of one picture, in a frame
        // that is drawn whole anyway.)
        if (!still.empty()) std::vector<uint8_t>().swap(still);
        SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, bg.a);
        SDL_RenderClear(renderer);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    bool hidden = false;  // an empty clip region shows nothing
    const auto& commands = list.Commands();
    for (size_t index = 0; index < commands.size(); ++index) {
        if (index == saveAt) SaveStill(index);
        const DrawList::Command& command = commands[index];
        // The kept picture shows these; their clip regions still set the state after them.
        if (index < keep && command.kind != DrawList::Command::Kind::Clip) continue;
        switch (command.kind) {
            case DrawList::Command::Kind::Clip: {
                if (!command.clipped) {
                    hidden = false;
                    SetClip(nullptr);
                    break;
                }
                const Rect& r = command.clip;
                const int left = static_cast<int>(std::floor(r.x));
                const int top = static_cast<int>(std::floor(r.y));
                const SDL_Rect region{left, top, static_cast<int>(std::ceil(r.x + r.w)) - left,
                                      static_cast<int>(std::ceil(r.y + r.h)) - top};
                hidden = r.w <= 0 || r.h <= 0;
                if (!hidden) SetClip(&region);
                break;
            }
            case DrawList::Command::Kind::Quad:
                if (hidden) break;
                DrawQuad(command.quad.corner, command.sprite, nullptr, command.color, command.uv);
                break;
            case DrawList::Command::Kind::Text: {
                if (hidden || !command.text) break;
                SDL_Texture* texture = TextTexture(*command.text);
                if (!texture) break;
                Vec2 corner[4];
                std::copy(std::begin(command.quad.corner), std::end(command.quad.corner), corner);
                // An upright block drawn at its own size is moved onto whole
                // pixels, which keeps glyphs crisp under filtering.
                const float w = corner[1].x - corner[0].x;
                const float h = corner[3].y - corner[0].y;
                const bool upright = std::abs(corner[1].y - corner[0].y) < 0.01f &&
                                     std::abs(corner[3].x - corner[0].x) < 0.01f;
                if (upright && std::abs(w - command.text->bounds.w) < 0.01f &&
                    std::abs(h - command.text->bounds.h) < 0.01f) {
                    const float dx = std::round(corner[0].x) - corner[0].x;
                    const float dy = std::round(corner[0].y) - corner[0].y;
                    for (Vec2& p : corner) p = {p.x + dx, p.y + dy};
                }
                DrawQuad(corner, nullptr, texture, command.color, Rect{0, 0, 1, 1});
                break;
            }
        }
    }
    if (saveAt == commands.size()) SaveStill(saveAt);
    SetClip(nullptr);
    if (frame % kEvictEvery == 0) Evict();
}

void SdlPainter::SetClip(const SDL_Rect* rect) {
    SDL_RenderSetClipRect(renderer, rect);
    if (!softwareTarget) return;
    clip = rect ? *rect : SDL_Rect{0, 0, softwareTarget->w, softwareTarget->h};
}

size_t SdlPainter::SurfaceBytes(const SDL_Surface* surface) {
    return surface ? static_cast<size_t>(surface->pitch) * surface->h : 0;
}

void SdlPainter::MakeRoomForScaled(size_t extra) {
    while (scaledBytes + extra > kScaledBudgetBytes) {
        auto oldest = scaled.end();
        for (auto it = scaled.begin(); it != scaled.end(); ++it) {
            if (!it->second.surface || it->second.lastFrame == frame) continue;
            if (oldest == scaled.end() || it->second.lastFrame < oldest->second.lastFrame) oldest = it;
        }
        if (oldest == scaled.end()) return;
        scaledBytes -= SurfaceBytes(oldest->second.surface);
        SDL_FreeSurface(oldest->second.surface);
        scaled.erase(oldest);
    }
}

void SdlPainter::MakeRoomForTexts(size_t extra) {
    while (textBytes + extra > kTextBudgetBytes) {
        auto oldest = texts.end();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it->second.lastFrame == frame) continue;
            if (oldest == texts.end() || it->second.lastFrame < oldest->second.lastFrame) oldest = it;
        }
        if (oldest == texts.end()) return;
        textBytes -= oldest->second.bytes;
        SDL_DestroyTexture(oldest->second.texture);
        texts.erase(oldest);
    }
}

void SdlPainter::ForgetUnused(const DrawList& list) {
    std::vector<uint64_t> spriteIds;
    std::vector<uint64_t> textIds;
    for (const DrawList::Command& command : list.Commands()) {
        if (command.sprite) spriteIds.push_back(command.sprite->Id());
        if (command.text) textIds.push_back(command.text->id);
    }
    std::sort(spriteIds.begin(), spriteIds.end());
    std::sort(textIds.begin(), textIds.end());
    const auto drawn = [](const std::vector<uint64_t>& ids, uint64_t id) {
        return std::binary_search(ids.begin(), ids.end(), id);
    };
    for (auto it = sprites.begin(); it != sprites.end();) {
        if (drawn(spriteIds, it->first)) {
            ++it;
            continue;
        }
        Forget(it->second);
        it = sprites.erase(it);
    }
    for (auto it = scaled.begin(); it != scaled.end();) {
        if (drawn(spriteIds, it->first.picture)) {
            ++it;
            continue;
        }
        scaledBytes -= SurfaceBytes(it->second.surface);
        SDL_FreeSurface(it->second.surface);
        it = scaled.erase(it);
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (drawn(textIds, it->first)) {
            ++it;
            continue;
        }
        textBytes -= it->second.bytes;
        SDL_DestroyTexture(it->second.texture);
        it = texts.erase(it);
    }
}

void SdlPainter::Evict() {
    for (auto it = scaled.begin(); it != scaled.end();) {
        const uint64_t keep = it->second.standsIn ? kSpriteKeepFrames : kScaledKeepFrames;
        if (frame - it->second.lastFrame > keep) {
            scaledBytes -= SurfaceBytes(it->second.surface);
            SDL_FreeSurface(it->second.surface);
            it = scaled.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sprites.begin(); it != sprites.end();) {
        if (frame - it->second.lastFrame > kSpriteKeepFrames) {
            Forget(it->second);
            it = sprites.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastFrame > kTextKeepFrames) {
            textBytes -= it->second.bytes;
            SDL_DestroyTexture(it->second.texture);
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
