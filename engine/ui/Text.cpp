// Labels lay their text out in pixels of the unscaled rectangle and map the
// block onto the world quad, so a label turns and scales with its object
// without being laid out again.
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/Resources.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// Matching is exact and case-sensitive: "Center" or an empty word gives Left, the same fallback
// that Created reports.
TextAlign ParseAlign(const std::string& value) {
    if (value == "center") return TextAlign::Center;
    if (value == "right") return TextAlign::Right;
    return TextAlign::Left;
}

TextVerticalAlign ParseVerticalAlign(const std::string& value) {
    if (value == "middle") return TextVerticalAlign::Middle;
    if (value == "bottom") return TextVerticalAlign::Bottom;
    return TextVerticalAlign::Top;
}

}  // namespace

// Stores words, not enum values, because the fields loaded from a layout are words; Style parses
// them again, so these spellings must match ParseAlign and ParseVerticalAlign.
void Text::SetAlignment(TextAlign horizontal, TextVerticalAlign vertical) {
    align = horizontal == TextAlign::Center ? "center" : horizontal == TextAlign::Right ? "right" : "left";
    verticalAlign = vertical == TextVerticalAlign::Middle   ? "middle"
                    : vertical == TextVerticalAlign::Bottom ? "bottom"
                                                            : "top";
}

void Text::Created() {
    // Unknown words fall back to the defaults; say so once, for the layout's author.
    const bool alignKnown = align == "left" || align == "center" || align == "right";
    const bool verticalKnown =
        verticalAlign == "top" || verticalAlign == "middle" || verticalAlign == "bottom";
    if ((!alignKnown || !verticalKnown) && HasWorld()) {
        Service<Log>().Write("Text " + Owner().Path() + ": unknown alignment \"" + align + "\" / \"" +
                             verticalAlign + "\"");
    }
}

TextStyle Text::Style() const {
    const float scale = CanvasScale(*this);
    TextStyle style;
    style.face = bold ? FontFace::Bold : FontFace::Regular;
    // Font size 32 at canvas scale 1.5 gives 48 pixels; the floor of 1 keeps a tiny scale from
    // rounding to size 0.
    style.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    // The smallest size never exceeds the normal one, and std::clamp needs its low bound of 1 to
    // be no higher than pixelSize, which the floor above ensures. With shrink off both sizes are
    // equal, leaving no room to shrink.
    style.minPixelSize =
        shrink ? std::clamp(static_cast<int>(std::lround(minFontSize * scale)), 1, style.pixelSize)
               : style.pixelSize;
    style.wrap = wrap;
    style.align = ParseAlign(align);
    style.verticalAlign = ParseVerticalAlign(verticalAlign);
    style.lineSpacing = lineSpacing > 0 ? lineSpacing : 1;
    style.ellipsis = ellipsis;
    return style;
}

const TextLayout& Text::CurrentLayout() const {
    const float scale = CanvasScale(*this);
    const Vec2 size = Owner().GetTransform().RectSize();
    const Vec2 box{size.x * scale, size.y * scale};
    const TextStyle style = Style();
    const uint64_t generation = HasWorld() ? Service<Resources>().Generation() : 0;
    // Colour is missing from this comparison because Draw passes it separately, so a colour change
    // costs no new layout. Any new input that affects LayoutText must be compared here and stored
    // below, or labels keep a stale layout.
    if (box == laidBox && style == laidStyle && text == laidText && generation == laidGeneration)
        return layout;
    laidBox = box;
    laidStyle = style;
    laidText = text;
    laidGeneration = generation;
    if (HasWorld()) {
        layout = LayoutText(Service<Resources>(), text, box, style);
        // The flag is never cleared, so a label logs this at most once, even if its text changes
        // later.
        if (!layout.fits && !reportedOverflow) {
            // Still drawn whole, overflowing its box; the layout needs a larger box.
            reportedOverflow = true;
            Service<Log>().Write("Text " + Owner().Path() + " does not fit its box at the smallest size");
        }
    } else {
        layout = TextLayout{};
    }
    return layout;
}

void Text::Draw(DrawList& draw) const {
    if (text.empty()) return;
    const TextLayout& laid = CurrentLayout();
    if (laid.lines.empty() || laidBox.x <= 0 || laidBox.y <= 0) return;
    const Rect b = laid.bounds;
    // Turns pixel bounds into shares of the box: in a box 200 wide, bounds at x 50 with width 100
    // become 0.25 and 0.5. The check above keeps these divisions away from zero.
    const Rect fraction{b.x / laidBox.x, b.y / laidBox.y, b.w / laidBox.x, b.h / laidBox.y};
    draw.AddText(DrawList::SubQuad(Owner().GetTransform().WorldQuad(), fraction), laid, color);
}

}  // namespace engine
