// A label: UTF-8 text laid out in its object's rectangle, wrapped at the
// rectangle's width and, when it does not fit, shrunk down to minFontSize;
// with ellipsis set, a line still too wide there ends in "…" (names in rows).
// Sizes are layout units. The layout is cached and made again only when the
// text, the style or the rectangle's size changes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/TextLayout.h"

namespace engine {

class Text : public Component {
public:
    static constexpr const char* TypeName = "Text";
    static void DescribeFields(FieldList<Text>& f) {
        f.Add("text", &Text::text);
        f.Add("fontSize", &Text::fontSize);
        f.Add("minFontSize", &Text::minFontSize);
        f.Add("color", &Text::color);
        f.Add("align", &Text::align);                  // "left", "center", "right"
        f.Add("verticalAlign", &Text::verticalAlign);  // "top", "middle", "bottom"
        f.Add("wrap", &Text::wrap);
        f.Add("shrink", &Text::shrink);
        f.Add("bold", &Text::bold);
        f.Add("lineSpacing", &Text::lineSpacing);
        f.Add("ellipsis", &Text::ellipsis);
    }

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    Color GetColor() const { return color; }
    void SetColor(Color value) { color = value; }

    float GetFontSize() const { return fontSize; }
    void SetFontSize(float value) { fontSize = value; }
    void SetMinFontSize(float value) { minFontSize = value; }
    void SetBold(bool value) { bold = value; }
    void SetWrap(bool value) { wrap = value; }
    void SetAlignment(TextAlign horizontal, TextVerticalAlign vertical);

    // The layout as last drawn (or made now), in pixels of the rectangle.
    const TextLayout& CurrentLayout() const;
    // The style the fields describe, in pixels for the current canvas scale.
    TextStyle Style() const;

    void Created() override;
    void Draw(DrawList& draw) const override;

private:
    std::string text;
    float fontSize = 32;
    float minFontSize = 12;
    Color color{0, 0, 0, 1};
    std::string align = "left";
    std::string verticalAlign = "top";
    bool wrap = true;
    bool shrink = true;
    bool bold = false;
    float lineSpacing = 1;
    bool ellipsis = false;

    // Cache: the inputs of the last layout.
    mutable TextLayout layout;
    mutable std::string laidText;
    mutable TextStyle laidStyle;
    mutable Vec2 laidBox{-1, -1};
    mutable uint64_t laidGeneration = 0;  // of the Resources: a late symbol font lays it out again
    mutable bool reportedOverflow = false;
};

}  // namespace engine
