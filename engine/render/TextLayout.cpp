// Greedy line breaking on spaces, with over-long words broken between
// characters, and a binary search for the largest size that fits, keeping
// words whole where a smaller size allows.
#include "engine/render/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/Text.h"

namespace engine {

namespace {

// Taken once per LayoutText call, empty text included; the atomic increment keeps ids distinct
// between concurrent callers. Counting from 1 leaves 0 to a default-built TextLayout.
std::atomic<uint64_t> nextLayoutId{1};

// Joins the payload bits of a sequence whose length the caller has already got from
// Utf8SequenceLength; nothing is validated here, and text must hold i + length bytes. The bytes E2
// 80 A6 give 0x2000 | 0 | 0x26 = 0x2026.
char32_t DecodeAt(std::string_view text, size_t i, size_t length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    switch (length) {
        case 2:
            return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        case 4:
            return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                   (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        default:
            return byte(0);
    }
}

// Shown by nothing on their own: they shape the emoji beside them in a
// colour font, and only make empty boxes or swatches in ours.
bool EmojiShaping(char32_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool PlainAscii(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative, so they are compared as unsigned.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Measures with the same runs that SplitRuns gives, so a line's width is the sum of its pieces in
// their own fonts. Both fonts are borrowed; symbols may be null, and then the face measures
// everything.
class Measurer {
public:
    Measurer(TTF_Font* font, TTF_Font* symbols) : font(font), symbols(symbols) {}
    int Width(std::string_view text) {
        if (text.empty()) return 0;
        // ASCII never goes to the symbol font, so splitting is skipped for the common case, which
        // the searches below measure many times over.
        if (!symbols || PlainAscii(text)) return Plain(font, text);
        int width = 0;
        for (const TextRun& run : SplitRuns(font, symbols, text))
            width += Plain(run.symbols ? symbols : font, run.text);
        return width;
    }

private:
    int Plain(TTF_Font* with, std::string_view text) {
        if (text.empty()) return 0;
        scratch.assign(text);  // SDL_ttf wants a terminated string
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(with, scratch.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    TTF_Font* font;
    TTF_Font* symbols;
    std::string scratch;
};

struct Broken {
    std::vector<std::string> lines;
    // Only grows while paragraphs are added; Ellipsize works it out afresh after cutting lines.
    int widest = 0;
    bool cutWord = false;  // a word too wide for a line was broken between characters
};

// The longest prefix of word, cut between characters, no wider than
// maxWidth; at least one character so that breaking always advances.
size_t FittingPrefix(Measurer& measure, std::string_view word, int maxWidth) {
    // Needs a non-empty word, or there is no cut to return; BreakParagraph checks that before it
    // calls.
    std::vector<size_t> cuts;  // byte offsets after each character
    for (size_t i = 0; i < word.size();) {
        i += base::Utf8Step(word, i);
        cuts.push_back(i);
    }
    size_t lo = 0;
    size_t hi = cuts.size();  // cuts[lo-1] fits; search the last fitting cut
    while (lo < hi) {
        // Rounded up, since lo = mid would otherwise stand still once hi is lo + 1. With five
        // characters of 10 pixels and maxWidth 34, mid 3 fits (30), mid 4 does not (40), and the
        // cut after the third character is returned.
        size_t mid = (lo + hi + 1) / 2;
        if (measure.Width(word.substr(0, cuts[mid - 1])) <= maxWidth) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return cuts[std::max<size_t>(lo, 1) - 1];
}

// Appends the paragraph's lines to out, at least one even for an empty paragraph, so blank lines
// keep their height. With 10 pixels a character and maxWidth 40, "aa bbb" measures 60, so "aa" is
// emitted and "bbb" starts the next line.
void BreakParagraph(Measurer& measure, std::string_view paragraph, int maxWidth, Broken& out) {
    std::string line;
    std::string candidate;
    auto emit = [&](std::string text) {
        out.widest = std::max(out.widest, measure.Width(text));
        out.lines.push_back(std::move(text));
    };
    size_t start = 0;
    // The end itself is a valid start: it yields the single empty word of an empty paragraph.
    // After the last word start is size + 1, which ends the loop.
    while (start <= paragraph.size()) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos) end = paragraph.size();
        std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;

        candidate = line;
        // The space is put back only between words, so the one at which a line breaks belongs to
        // neither line.
        if (!line.empty()) candidate += ' ';
        candidate += word;
        // The whole candidate is measured again rather than adding word widths, because kerning
        // and rounding can make the sum differ.
        if (measure.Width(candidate) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.empty()) {
            emit(std::move(line));
            line.clear();
        }
        // The word alone: break it between characters while it is too wide.
        while (!word.empty() && measure.Width(word) > maxWidth) {
            size_t cut = FittingPrefix(measure, word, maxWidth);
            emit(std::string(word.substr(0, cut)));
            word.remove_prefix(cut);
            out.cutWord = true;
        }
        // What is left of a broken word stays open as the current line, so the next word can still
        // join it.
        line.assign(word);
    }
    emit(std::move(line));
}

Broken BreakText(Measurer& measure, std::string_view text, int maxWidth) {
    Broken out;
    size_t start = 0;
    // As with spaces, the end counts as a start: "a\n" gives two lines, "a" and an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        // Windows line ends leave a '\r' before the '\n'; it must not be measured or drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        BreakParagraph(measure, paragraph, maxWidth, out);
        start = end + 1;
    }
    return out;
}

// The default values stand for a failed attempt: Try returns them untouched when the font cannot
// be had, and fits is then false.
struct Attempt {
    Broken broken;
    float lineHeight = 0;
    float height = 0;
    bool fits = false;
};

Attempt Try(Resources& resources, std::string_view text, Vec2 box, const TextStyle& style, int size) {
    Attempt attempt;
    TTF_Font* font = resources.GetFont(style.face, size);
    if (!font) return attempt;
    Measurer measure(font, SymbolFontFor(resources, font, text, size));
    // A box without width also turns wrapping off. The limit then becomes the largest int, so no
    // word is cut and each paragraph stays on one line.
    const bool wrapping = style.wrap && box.x > 0;
    const int maxWidth =
        wrapping ? static_cast<int>(std::floor(box.x + 0.5f)) : std::numeric_limits<int>::max();
    attempt.broken = BreakText(measure, text, maxWidth);
    attempt.lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing;
    const size_t count = attempt.broken.lines.size();
    // Line spacing applies between lines only, and the last line counts with the font's own
    // height: three lines at line height 20 and font height 18 take 2 * 20 + 18 = 58.
    attempt.height = count == 0 ? 0.0f
                                : static_cast<float>(count - 1) * attempt.lineHeight +
                                      static_cast<float>(TTF_FontHeight(font));
    // The same half pixel by which maxWidth is rounded, so a line that wrapping accepted is not
    // refused here: a box 99.5 wide wraps at 100, and 100 passes.
    const float slack = 0.5f;
    attempt.fits = attempt.broken.widest <= box.x + slack && attempt.height <= box.y + slack;
    return attempt;
}

// Keeps the lines that fit the box's height, the last of them marked as
// going on, and cuts every line wider than the box to the longest start
// that fits with "…" after it (spaces before the "…" dropped).
void Ellipsize(Measurer& measure, Vec2 box, Attempt& attempt) {
    const int limit = static_cast<int>(std::floor(box.x + 0.5f));
    auto& lines = attempt.broken.lines;
    size_t goesOn = lines.size();  // the line that ends in "…" whatever its width
    if (lines.size() > 1 && attempt.height > box.y + 0.5f && attempt.lineHeight > 0) {
        // Undoes the height formula in Try to get the font's height back.
        const float fontHeight = attempt.height - static_cast<float>(lines.size() - 1) * attempt.lineHeight;
        // The first line always stays, however low the box. With line height 20, font height 18
        // and a box 60 high, floor(42.5 / 20) = 2 more lines fit, so three are kept.
        const size_t keep = 1 + static_cast<size_t>(std::max(
                                    0.0f, std::floor((box.y + 0.5f - fontHeight) / attempt.lineHeight)));
        if (keep < lines.size()) {
            lines.resize(keep);
            goesOn = keep - 1;
            // Vertical alignment and the final fit test read this height, so it has to follow the
            // dropped lines.
            attempt.height = fontHeight + static_cast<float>(keep - 1) * attempt.lineHeight;
        }
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string& line = lines[n];
        // The line that goes on is cut even when it fits, since the "…" needs room of its own.
        if (n != goesOn && measure.Width(line) <= limit) continue;
        // Offset 0 makes the "…" alone the shortest choice, and the one left when nothing longer
        // fits.
        std::vector<size_t> cuts{0};
        for (size_t i = 0; i < line.size();) {
            i += base::Utf8Step(line, i);
            cuts.push_back(i);
        }
        const auto shortened = [&](size_t cut) {
            std::string text = line.substr(0, cut);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return text.append("\u2026");
        };
        size_t lo = 0;  // cuts[lo] fits, or nothing does
        size_t hi = cuts.size() - 1;
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (measure.Width(shortened(cuts[mid])) <= limit) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        line = shortened(cuts[lo]);
    }
    attempt.broken.widest = 0;
    for (const std::string& line : lines)
        attempt.broken.widest = std::max(attempt.broken.widest, measure.Width(line));
}

}  // namespace

// Stops at the first character that calls for the symbol font. Shaping characters do not count,
// because SplitRuns leaves them out anyway.
TTF_Font* SymbolFontFor(Resources& resources, TTF_Font* face, std::string_view text, int pixelSize) {
    if (!face || PlainAscii(text)) return nullptr;
    for (size_t i = 0; i < text.size();) {
        const size_t length = base::Utf8SequenceLength(text, i);
        const char32_t c = length ? DecodeAt(text, i, length) : 0xFFFD;
        // A malformed byte is looked up as U+FFFD and passed over singly, so the scan always
        // advances.
        i += length ? length : 1;
        if (c >= 0x80 && c <= 0x10FFFF && !EmojiShaping(c) && !TTF_GlyphIsProvided32(face, c))
            return resources.GetSymbolFont(pixelSize);
    }
    return nullptr;
}

// Where the face lacks the emoji and the symbol font has it, "Hi 😀!" becomes three runs: "Hi ",
// the emoji and "!". Without a symbol font everything stays in face runs.
std::vector<TextRun> SplitRuns(TTF_Font* face, TTF_Font* symbols, std::string_view line) {
    std::vector<TextRun> runs;
    for (size_t i = 0; i < line.size();) {
        const size_t length = base::Utf8SequenceLength(line, i);
        const size_t step = length ? length : 1;
        const char32_t c = length ? DecodeAt(line, i, length) : 0xFFFD;
        bool inSymbols = false;
        if (c >= 0x80) {
            // Dropped before the run test, so a joiner between two emoji does not split their run.
            if (EmojiShaping(c)) {
                i += step;
                continue;
            }
            // A character that neither font has stays with the face.
            inSymbols = symbols && c <= 0x10FFFF && !TTF_GlyphIsProvided32(face, c) &&
                        TTF_GlyphIsProvided32(symbols, c);
        }
        if (runs.empty() || runs.back().symbols != inSymbols) runs.push_back({{}, inSymbols});
        runs.back().text.append(line.substr(i, step));
        i += step;
    }
    return runs;
}

TextLayout LayoutText(Resources& resources, std::string_view utf8, Vec2 box, const TextStyle& style) {
    TextLayout layout;
    layout.id = nextLayoutId.fetch_add(1);
    layout.face = style.face;
    // Empty text needs no font: the layout has no lines, keeps the size asked for and counts as
    // fitting.
    if (utf8.empty()) {
        layout.pixelSize = style.pixelSize;
        return layout;
    }

    const int maxSize = std::max(1, style.pixelSize);
    // A minimum above pixelSize is lowered to it: 30 with a size of 24 becomes 24, and the search
    // range below is then empty.
    const int minSize = std::clamp(style.minPixelSize, 1, maxSize);
    int chosen = maxSize;
    Attempt best = Try(resources, utf8, box, style, maxSize);
    // A word broken between characters reads worse than smaller type: the
    // largest size that keeps every word whole, else the largest that fits.
    bool settled = false;
    // The second pass runs only when no size tried in the first kept all words whole. If 16 is the
    // largest size without a cut word and 20 fits with one, 16 is chosen.
    for (const bool whole : {true, false}) {
        const auto good = [whole](const Attempt& a) { return a.fits && !(whole && a.broken.cutWord); };
        if (good(best)) {
            settled = true;
            break;
        }
        // Fitting grows less likely with size; find the largest size that fits.
        int lo = minSize;
        // maxSize has been tried already. For sizes 10 to 23 the first probe is 16, and at most
        // four attempts are needed.
        int hi = maxSize - 1;
        Attempt found;
        int foundSize = 0;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            Attempt attempt = Try(resources, utf8, box, style, mid);
            if (good(attempt)) {
                found = std::move(attempt);
                foundSize = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (foundSize > 0) {
            best = std::move(found);
            chosen = foundSize;
            settled = true;
            break;
        }
    }
    // Nothing fits, so the text is laid out at the smallest size; when both sizes are equal, best
    // already holds that attempt.
    if (!settled && minSize < maxSize) {
        best = Try(resources, utf8, box, style, minSize);
        chosen = minSize;
    }

    layout.pixelSize = chosen;
    layout.lineHeight = best.lineHeight;
    layout.fits = best.fits;
    TTF_Font* font = resources.GetFont(style.face, chosen);
    if (!font) {
        layout.fits = false;
        return layout;
    }
    // Has to use the chosen size, as the widths below place the lines that will be drawn.
    Measurer measure(font, SymbolFontFor(resources, font, utf8, chosen));
    if (!layout.fits && style.ellipsis) {
        Ellipsize(measure, box, best);
        // Only the height is tested again: dropping lines may have brought it within the box, but
        // a box lower than the one line always kept still does not fit.
        layout.fits = best.height <= box.y + 0.5f;
    }
    float top = 0;
    switch (style.verticalAlign) {
        case TextVerticalAlign::Top:
            top = 0;
            break;
        case TextVerticalAlign::Middle:
            // Negative when the text is taller than the box, which then overflows equally above
            // and below: height 60 in a box of 40 starts at -10.
            top = (box.y - best.height) / 2;
            break;
        case TextVerticalAlign::Bottom:
            top = box.y - best.height;
            break;
    }
    float minX = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    layout.lines.reserve(best.broken.lines.size());
    for (size_t i = 0; i < best.broken.lines.size(); ++i) {
        TextLine line;
        line.text = std::move(best.broken.lines[i]);
        line.width = static_cast<float>(measure.Width(line.text));
        switch (style.align) {
            case TextAlign::Left:
                line.x = 0;
                break;
            case TextAlign::Center:
                line.x = (box.x - line.width) / 2;
                break;
            case TextAlign::Right:
                line.x = box.x - line.width;
                break;
        }
        line.y = top + static_cast<float>(i) * best.lineHeight;
        minX = std::min(minX, line.x);
        maxX = std::max(maxX, line.x + line.width);
        layout.lines.push_back(std::move(line));
    }
    if (!layout.lines.empty()) {
        // Whole pixels, so that a block drawn unscaled lands on the pixel grid.
        const float left = std::floor(minX);
        const float topEdge = std::floor(top);
        // Rounded outwards at both edges, so no part of a line is lost: lines from 10.5 to 30.5
        // give left 10 and width 21.
        layout.bounds = {left, topEdge, std::ceil(maxX) - left, std::ceil(top + best.height) - topEdge};
    }
    return layout;
}

}  // namespace engine
