// What one frame draws, in order: components append commands while the
// scene is walked, a renderer then plays them back. The list keeps its
// storage between frames, so a steady frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

class Sprite;
struct TextLayout;

class DrawList {
public:
    using Quad = Transform::Quad;

    struct Command {
        enum class Kind : uint8_t { Quad, Text, Clip };
        Kind kind = Kind::Quad;
        Quad quad{};                       // screen pixels, clockwise from top-left
        Color color;                       // multiplies the texture, or fills
        const Sprite* sprite = nullptr;    // Quad: null fills with the colour
        Rect uv{0, 0, 1, 1};               // Quad: the part of the sprite, as fractions
        const TextLayout* text = nullptr;  // Text: the block drawn into quad
        Rect clip;                         // Clip: the region in force from here on
        bool clipped = false;              // Clip: false lifts clipping
    };

    // Forgets the commands and the clip stack, keeping the storage.
    void Clear();

    // A picture (or, without one, a plain colour) stretched over a quad.
    void AddQuad(const Quad& quad, const Sprite* sprite, Color color, Rect uv = {0, 0, 1, 1});
    void AddRect(Rect rect, Color color);
    // A laid-out text whose bounds are mapped onto quad.
    void AddText(const Quad& quad, const TextLayout& layout, Color color);

    // Clipping to screen rectangles; nested regions intersect. The scene walk
    // restores the depth after an object's subtree, so a component that
    // pushes a region clips its own children only.
    void PushClip(Rect screen);
    void PopClip();
    size_t ClipDepth() const { return clipStack.size(); }
    void PopClipsTo(size_t depth);

    const std::vector<Command>& Commands() const { return commands; }
    size_t Size() const { return commands.size(); }

    // What decides a command's pixels, by value: the sprite and the text by
    // their ids, so a key stays comparable after the frame's objects have
    // gone. Bit for bit equal keys draw the same.
    struct Key {
        float quad[8];
        float color[4];
        float uv[4];
        float clip[4];
        uint64_t sprite;  // Sprite::Id, 0 for a fill
        uint64_t text;    // TextLayout::id, 0 for none
        uint32_t kind;
        uint32_t clipped;
        bool operator==(const Key& other) const;
    };
    static Key KeyOf(const Command& command);
    // The keys of every command, in order, into keys (its storage reused).
    void Keys(std::vector<Key>& keys) const;

    // The quad of an axis-aligned screen rectangle, and the smallest such
    // rectangle around a quad.
    static Quad QuadOf(Rect rect);
    static Rect BoundsOf(const Quad& quad);
    // Maps a rectangle given as fractions of a quad (0..1 along its top edge
    // and its left edge) onto that quad; the quads here are parallelograms.
    static Quad SubQuad(const Quad& quad, Rect fraction);

private:
    void EmitClip();

    std::vector<Command> commands;
    std::vector<Rect> clipStack;
};

}  // namespace engine
