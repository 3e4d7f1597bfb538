// ASCII case folding, reading UTF-8 and the hidden characters.
#include "base/Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace base {

std::vector<std::string> SplitPieces(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Folds only A to Z; bytes from 0x80 up must match exactly, so "É" and "é" differ.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Returns the byte length of the character starting at i, or 0 when the bytes there are malformed
// or cut off. The index i must lie inside text.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms and values past U+10FFFF: E0 80 80 decodes to 0, which is below
    // 0x800.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return length;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// A malformed byte counts as one step, so loops over broken text still advance and end.
std::size_t Utf8Step(std::string_view text, std::size_t i) {
    const std::size_t length = Utf8SequenceLength(text, i);
    return length > 0 ? length : 1;
}

std::size_t CountUtf8Characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += Utf8Step(text, i)) ++count;
    return count;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (; i < text.size() && count > 0; --count) i += Utf8Step(text, i);
    return text.substr(0, i);
}

std::string Utf8Shortened(std::string_view text, std::size_t maxCharacters) {
    if (CountUtf8Characters(text) <= maxCharacters) return std::string(text);
    if (maxCharacters == 0) return {};
    std::string_view kept = Utf8Prefix(text, maxCharacters - 1);
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\n' || kept.back() == '\t'))
        kept.remove_suffix(1);
    return std::string(kept) + "\xE2\x80\xA6";
}

// Returns the index where the last character starts; text must not be empty, as size() - 1 would
// wrap around.
std::size_t Utf8LastCharacter(std::string_view text) {
    // A well-formed sequence is at most 4 bytes long and must end the text.
    const std::size_t last = text.size() - 1;
    // Steps back over continuation bytes to a lead byte. For 61 C3 A9, last is 2 and C3 at 1 has
    // length 2, equal to back + 1, so the answer is 1. If the lengths disagree, the last byte
    // stands alone.
    for (std::size_t back = 1; back <= 3 && back <= last; ++back) {
        const std::size_t start = last - back;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
        return Utf8SequenceLength(text, start) == back + 1 ? start : last;
    }
    return last;
}

namespace {

struct Range {
    char32_t first, last;
};

// Unicode's format characters (general category Cf) as of version 15, with
// the other invisible or direction-setting characters beside them, in order.
constexpr Range kHidden[] = {
    {0x00AD, 0x00AD},  // soft hyphen
    {0x0600, 0x0605},  // Arabic number signs
    {0x061C, 0x061C},  // Arabic letter mark
    {0x06DD, 0x06DD},  // Arabic end of ayah
    {0x070F, 0x070F},  // Syriac abbreviation mark
    {0x0890, 0x0891},  // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},  // Arabic disputed end of ayah
    {0x115F, 0x1160},  // Hangul choseong and jungseong fillers
    {0x180E, 0x180E},  // Mongolian vowel separator
    {0x200B, 0x200B},  // zero-width space
    // U+200C and U+200D, the non-joiner and joiner, stay allowed: joined emoji
    // (a family, a flag) and Persian spelling need them, and neither reorders text.
    {0x200E, 0x200F},    // left-to-right and right-to-left marks
    {0x2028, 0x202E},    // line and paragraph separators; embeddings, pop, overrides
    {0x2060, 0x2064},    // word joiner, invisible operators
    {0x2066, 0x206F},    // isolates; deprecated format characters
    {0x3164, 0x3164},    // Hangul filler
    {0xFEFF, 0xFEFF},    // zero-width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // language tag
    {0xE0020, 0xE007F},  // tag characters
};

char32_t DecodeUtf8(std::string_view text, std::size_t i, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (length == 1) return lead;
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

}  // namespace

bool IsHiddenCharacter(char32_t c) {
    const Range* after = std::upper_bound(std::begin(kHidden), std::end(kHidden), c,
                                          [](char32_t value, const Range& r) { return value < r.first; });
    return after != std::begin(kHidden) && c <= std::prev(after)->last;
}

std::optional<HiddenCharacter> FindHiddenCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += Utf8Step(text, i)) {
        // Every hidden character takes two bytes or more.
        if (static_cast<unsigned char>(text[i]) < 0xC2) continue;
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) continue;
        const char32_t c = DecodeUtf8(text, i, length);
        if (IsHiddenCharacter(c)) return HiddenCharacter{i, c};
    }
    return std::nullopt;
}

}  // namespace base
