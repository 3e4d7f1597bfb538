// A picture stretched over its object's rectangle, multiplied by a colour.
// Without a sprite path it is a plain rectangle of that colour; with a path
// that names no sprite it draws nothing (a missing sprite leaves it empty).
#pragma once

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
    }

    const std::string& GetSprite() const { return sprite; }
    // Path under assets/sprites without the extension; "" for a plain rectangle.
    void SetSprite(std::string path);
    // Whether the current path names an existing sprite ("" counts as none).
    bool HasSprite() const;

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

    mutable const Sprite* resolved = nullptr;
    mutable std::string resolvedPath;
    mutable bool resolvedOnce = false;
};

}  // namespace engine
