// Typography checks; see Typography.h.
#include "tools/validate-cards/Typography.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "base/Text.h"
#include "tools/validate-cards/Words.h"

namespace validate {

namespace {

// Both spaces are kept as code points and compared with decoded characters, not with UTF-8 bytes.
constexpr char32_t kNoBreakSpace = 0x00A0;
constexpr char32_t kNarrowNoBreakSpace = 0x202F;

// %04X pads short values to four digits and keeps longer ones whole: 0xAD gives U+00AD, 0xE0001
// gives U+E0001.
std::string CodeName(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

std::string Shown(char32_t c) {
    if (c == ' ') return "a space";
    if (c == kNoBreakSpace) return "a no-break space (U+00A0)";
    if (c == kNarrowNoBreakSpace) return "a narrow no-break space (U+202F)";
    if (c == 0) return "nothing";
    return "no space";
}

// Compares directly because std::isdigit is only defined for unsigned char values and EOF, not for
// a code point such as U+202F.
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::string> InvisibleCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeAt(text, i);
        if (base::IsHiddenCharacter(cp.value))
            return "an invisible or direction control character (" + CodeName(cp.value) + ")";
        // A malformed byte decodes with length 1, so the loop moves on and ends on broken UTF-8
        // too.
        i += cp.length;
    }
    return std::nullopt;
}

bool IsFrench(std::string_view language) {
    return language == "French";
}

std::optional<std::string> FrenchTypography(std::string_view text) {
    // Decoded in full first, so that the neighbours of a mark are one index away however many
    // bytes they take.
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = DecodeAt(text, i);
        chars.push_back(cp.value);
        i += cp.length;
    }
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const char32_t before = i > 0 ? chars[i - 1] : 0;
        const char32_t after = i + 1 < chars.size() ? chars[i + 1] : 0;
        if (c == '\'') return std::string("a straight apostrophe ': French takes ’ (U+2019)");
        if (c == ';' || c == '!' || c == '?') {
            // In "Quoi ?!" the "?" must follow U+202F, while the "!" is let through because the
            // mark before it was already checked.
            if (i == 0 || before == ';' || before == '!' || before == '?') continue;
            if (before != kNarrowNoBreakSpace)
                return std::string(Shown(before)) + " before \"" + static_cast<char>(c) +
                       "\": French takes a narrow no-break space (U+202F)";
        } else if (c == ':') {
            if (i == 0 || (IsDigit(before) && IsDigit(after)) ||
                (after == '/' && i + 2 < chars.size() && chars[i + 2] == '/'))
                continue;
            if (before != kNoBreakSpace)
                return std::string(Shown(before)) + " before \":\": French takes a no-break space (U+00A0)";
        } else if (c == 0x00AB && after != kNoBreakSpace) {
            // A « that ends the text has after == 0 and is reported as "nothing after"; a » that
            // opens the text is reported likewise.
            return std::string(Shown(after)) + " after \"«\": French takes a no-break space (U+00A0)";
        } else if (c == 0x00BB && before != kNoBreakSpace) {
            return std::string(Shown(before)) + " before \"»\": French takes a no-break space (U+00A0)";
        }
    }
    return std::nullopt;
}

}  // namespace validate
