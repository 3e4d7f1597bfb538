// ASCII case folding and reading UTF-8.
#include "base/Text.h"

#include <cstdint>

namespace base {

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

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t cp = 0;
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

std::size_t Utf8LastCharacter(std::string_view text) {
    // A well-formed sequence is at most 4 bytes long and must end the text.
    const std::size_t last = text.size() - 1;
    for (std::size_t back = 1; back <= 3 && back <= last; ++back) {
        const std::size_t start = last - back;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
        return Utf8SequenceLength(text, start) == back + 1 ? start : last;
    }
    return last;
}

}  // namespace base
