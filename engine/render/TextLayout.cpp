// Greedy line breaking on spaces, with over-long words broken between
// characters, and a binary search for the largest size that fits.
#include "engine/render/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/Text.h"

namespace engine {

namespace {

// Turns text into placed lines by trying a size, breaking the text at that size and checking the
// result against the box. LayoutText runs Try at the requested size first and searches smaller
// ones only if that fails. Try gets the font and passes the text through BreakText and
// BreakParagraph, which measure with one Measurer for that font. The chosen attempt's lines are
// then moved into the layout and aligned. The counter is the only state kept between calls; it
// starts at 1, so no layout made here takes the default id 0.
std::atomic<uint64_t> nextLayoutId{1};

class Measurer {
public:
    explicit Measurer(TTF_Font* font) : font(font) {}
    // A failed measurement counts as width 0, so such text passes every width check.
    int Width(std::string_view text) {
        if (text.empty()) return 0;
        scratch.assign(text);  // SDL_ttf wants a terminated string
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(font, scratch.c_str(), &w, &h) != 0) return 0;
        return w;
    }

private:
    TTF_Font* font;
    std::string scratch;
};

struct Broken {
    std::vector<std::string> lines;
    int widest = 0;
};

// The longest prefix of word, cut between characters, no wider than
// maxWidth; at least one character so that breaking always advances.
size_t FittingPrefix(Measurer& measure, std::string_view word, int maxWidth) {
    // word must not be empty: the return reads an entry of cuts even when nothing fits.
    std::vector<size_t> cuts;  // byte offsets after each character
    for (size_t i = 0; i < word.size();) {
        i += base::Utf8Step(word, i);
        cuts.push_back(i);
    }
    size_t lo = 0;
    size_t hi = cuts.size();  // cuts[lo-1] fits; search the last fitting cut
    while (lo < hi) {
        // Rounded up so that lo = mid always advances; with lo 2 and hi 3, rounding down would
        // give 2 forever. With five characters of which three fit, mid is 3 (fits), then 4 (too
        // wide), and cuts[2] is returned.
        size_t mid = (lo + hi + 1) / 2;
        if (measure.Width(word.substr(0, cuts[mid - 1])) <= maxWidth) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return cuts[std::max<size_t>(lo, 1) - 1];
}

// Emits at least one line, even for an empty paragraph, so blank lines keep their height. A space
// where a line breaks is dropped, and so are leading spaces, since a space is added only behind a
// non-empty line.
void BreakParagraph(Measurer& measure, std::string_view paragraph, int maxWidth, Broken& out) {
    std::string line;
    std::string candidate;
    auto emit = [&](std::string text) {
        out.widest = std::max(out.widest, measure.Width(text));
        out.lines.push_back(std::move(text));
    };
    size_t start = 0;
    while (start <= paragraph.size()) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos) end = paragraph.size();
        std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;

        candidate = line;
        if (!line.empty()) candidate += ' ';
        candidate += word;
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
        }
        // What is left of a broken word opens the next line, so the words after it can still join
        // it.
        line.assign(word);
    }
    emit(std::move(line));
}

Broken BreakText(Measurer& measure, std::string_view text, int maxWidth) {
    Broken out;
    size_t start = 0;
    // With <= a text ending in a newline yields one more, empty paragraph: "a\n" gives two lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        BreakParagraph(measure, paragraph, maxWidth, out);
        start = end + 1;
    }
    return out;
}

struct Attempt {
    Broken broken;
    float lineHeight = 0;
    float height = 0;
    bool fits = false;
};

// Without a font the attempt comes back empty with fits false, which the search treats like a size
// that is too large.
Attempt Try(Resources& resources, std::string_view text, Vec2 box, const TextStyle& style, int size) {
    Attempt attempt;
    TTF_Font* font = resources.GetFont(style.face, size);
    if (!font) return attempt;
    Measurer measure(font);
    const bool wrapping = style.wrap && box.x > 0;
    const int maxWidth =
        wrapping ? static_cast<int>(std::floor(box.x + 0.5f)) : std::numeric_limits<int>::max();
    attempt.broken = BreakText(measure, text, maxWidth);
    attempt.lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing;
    const size_t count = attempt.broken.lines.size();
    // The last line counts with the font's height, not the line skip: three lines at skip 30 and
    // height 28 take 2 * 30 + 28 = 88.
    attempt.height = count == 0 ? 0.0f
                                : static_cast<float>(count - 1) * attempt.lineHeight +
                                      static_cast<float>(TTF_FontHeight(font));
    // Matches the rounding of maxWidth: a box 99.5 wide breaks lines at 100, and a line of exactly
    // 100 must still count as fitting.
    const float slack = 0.5f;
    attempt.fits = attempt.broken.widest <= box.x + slack && attempt.height <= box.y + slack;
    return attempt;
}

}  // namespace

TextLayout LayoutText(Resources& resources, std::string_view utf8, Vec2 box, const TextStyle& style) {
    TextLayout layout;
    layout.id = nextLayoutId.fetch_add(1);
    layout.face = style.face;
    if (utf8.empty()) {
        layout.pixelSize = style.pixelSize;
        return layout;
    }

    const int maxSize = std::max(1, style.pixelSize);
    // A minimum above the requested size is cut down to it, which turns shrinking off.
    const int minSize = std::clamp(style.minPixelSize, 1, maxSize);
    int chosen = maxSize;
    Attempt best = Try(resources, utf8, box, style, maxSize);
    if (!best.fits && minSize < maxSize) {
        // Fitting grows less likely with size; find the largest size that fits.
        int lo = minSize;
        // maxSize has already failed. From 24 down to 10 the search tries 16 first; if 18 is the
        // largest that fits, it goes on through 20, 18 and 19.
        int hi = maxSize - 1;
        Attempt found;
        int foundSize = 0;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            Attempt attempt = Try(resources, utf8, box, style, mid);
            if (attempt.fits) {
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
        } else {
            // Failed attempts are not kept, so the smallest size is laid out again, whole, with
            // fits still false.
            best = Try(resources, utf8, box, style, minSize);
            chosen = minSize;
        }
    }

    layout.pixelSize = chosen;
    layout.lineHeight = best.lineHeight;
    layout.fits = best.fits;
    TTF_Font* font = resources.GetFont(style.face, chosen);
    if (!font) {
        layout.fits = false;
        return layout;
    }
    Measurer measure(font);
    float top = 0;
    switch (style.verticalAlign) {
        case TextVerticalAlign::Top:
            top = 0;
            break;
        case TextVerticalAlign::Middle:
            // Negative when the text is taller than the box: 80 in a box of 50 starts at -15 and
            // spills equally above and below.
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
        // The far edges are rounded up before subtracting: lines from 10.5 to 50.5 give left 10
        // and width 41, where rounding the width of 40 alone would cut off the last half pixel.
        layout.bounds = {left, topEdge, std::ceil(maxX) - left, std::ceil(top + best.height) - topEdge};
    }
    return layout;
}

}  // namespace engine
