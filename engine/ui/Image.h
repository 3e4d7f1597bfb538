// A picture stretched over its object's rectangle, multiplied by a colour.
// Without a sprite path it is a plain rectangle of that colour; with a path
// that names no sprite it draws nothing (a missing sprite leaves it empty).
// With slice set, the sprite is drawn as nine parts: corners of `slice`
// sprite pixels keep their shape (one layout unit a pixel) and only the
// edges and middle stretch, so one rounded sprite serves every button size.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Sprite;

class Image : public Component {
public:
    static constexpr const char* TypeName = "Image";
    static void DescribeFields(FieldList<Image>& f) {
        f.Add("sprite", &Image::sprite);
        f.Add("color", &Image::color);
        f.Add("blocksPointer", &Image::blocksPointer);
        f.Add("slice", &Image::slice);
    }

    const std::string& GetSprite() const { return sprite; }
    // Path under assets/sprites without the extension; "" for a plain rectangle.
    void SetSprite(std::string path);
    // Whether the current path names an existing sprite ("" counts as none).
    bool HasSprite() const;

    // Border of the nine-part drawing, in sprite pixels; 0 stretches the whole sprite.
    void SetSlice(float pixels) { slice = pixels; }

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }

    // A second colour that a button on the same object sets for its pressed
    // and disabled looks; multiplied with the image's own colour.
    void SetStateTint(Color value) { stateTint = value; }

    bool BlocksPointer() const { return blocksPointer; }
    void SetBlocksPointer(bool value) { blocksPointer = value; }

    void Draw(DrawList& draw) const override;
    bool IsPointerTarget() const override { return blocksPointer; }

private:
    const Sprite* Resolve() const;

    std::string sprite;
    Color color;
    Color stateTint;
    bool blocksPointer = false;
    float slice = 0;

    mutable const Sprite* resolved = nullptr;
    mutable std::string resolvedPath;
    mutable bool resolvedOnce = false;
    mutable uint64_t resolvedGeneration = 0;  // of the Resources: late files make it again
};

}  // namespace engine
