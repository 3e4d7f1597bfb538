// Text layout: breaks UTF-8 text into lines that fit a box, aligns them and,
// when the text is still too tall or too wide, lowers the size step by step
// down to a minimum. A text never loses characters: at the minimum size it
// is laid out whole and marked as overflowing, unless its style asks for an
// ellipsis: then a line too wide at the minimum size ends in "…". Characters
// the style's face lacks (emoji) are measured and drawn in the symbol font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Resources.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    FontFace face = FontFace::Regular;
    int pixelSize = 24;
    int minPixelSize = 10;  // shrinking stops here; equal to pixelSize: never shrink
    bool wrap = true;       // false: one line per paragraph, shrunk to fit the width
    TextAlign align = TextAlign::Left;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Top;
    float lineSpacing = 1.0f;  // multiple of the font's line skip
    bool ellipsis = false;     // a line still too wide at the minimum size is cut, ending in "…"
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextLine {
    std::string text;
    float x = 0;  // left edge, in pixels from the box's left edge
    float y = 0;  // top edge, in pixels from the box's top edge
    float width = 0;
};

struct TextLayout {
    uint64_t id = 0;  // new for every layout; renderers key their textures by it
    FontFace face = FontFace::Regular;
    int pixelSize = 0;  // the size chosen, after shrinking
    float lineHeight = 0;
    std::vector<TextLine> lines;
    Rect bounds;       // the union of the lines, in box pixels
    bool fits = true;  // false: too large even at the minimum size
};

// A piece of a line drawn in one font: the face, or the symbol font for the
// characters the face lacks. Selectors and joiners that neither font draws
// are left out rather than drawn as empty boxes.
struct TextRun {
    std::string text;
    bool symbols = false;
};
std::vector<TextRun> SplitRuns(_TTF_Font* face, _TTF_Font* symbols, std::string_view line);
// The symbol font at that size when the text has a character the face
// lacks, else null: a text the face draws whole never asks for the symbol
// font (whose file may still be on its way).
_TTF_Font* SymbolFontFor(Resources& resources, _TTF_Font* face, std::string_view text, int pixelSize);

// Lays the text out in a box of the given size in pixels. Without a usable
// font the layout is empty and does not fit.
TextLayout LayoutText(Resources& resources, std::string_view utf8, Vec2 box, const TextStyle& style);

}  // namespace engine
