// Reading UTF-8 a character at a time, well-formed or not, the ASCII
// case-insensitive compare, and the characters that hide or reorder text.
#include "base/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The three functions must agree on where characters begin. Bytes that form no valid sequence
// count as one character each, so a reader moves on by one byte and never swallows the text behind
// a bad one.
TEST(Text, ReadsUtf8ACharacterAtATimeEvenWhenIllFormed) {
    struct Case {
        const char* name;
        std::string text;
        size_t characters;
        // A byte offset, not a character index: in the two, three and four byte case the
        // characters start at 0, 2 and 5.
        size_t lastStart;      // where the last character starts
        std::string firstTwo;  // Utf8Prefix(text, 2)
    };
    // Some literals are split in two because a hex escape takes every hex digit that follows: a
    // "b" written directly after \x80 would become part of the escape.
    const Case cases[] = {
        {"ASCII", "abc", 3, 2, "ab"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F", 3, 5, "\xC3\xA9\xE2\x82\xAC"},
        {"a stray continuation byte is one character",
         "a\x80"
         "b",
         3, 2, "a\x80"},
        {"a sequence cut short at the end", "ab\xE2\x82", 4, 3, "ab"},
        {"an overlong form is one character a byte",
         "\xC0\xAF"
         "x",
         3, 2, "\xC0\xAF"},
        {"a surrogate is not a character", "\xED\xA0\x80", 3, 2, "\xED\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::CountUtf8Characters(c.text), c.characters) << c.name;
        EXPECT_EQ(base::Utf8LastCharacter(c.text), c.lastStart) << c.name;
        EXPECT_EQ(base::Utf8Prefix(c.text, 2), c.firstTwo) << c.name;
        // A limit beyond the length gives the whole text back, ill-formed bytes unchanged.
        EXPECT_EQ(base::Utf8Prefix(c.text, 99), c.text) << c.name;
    }
    EXPECT_TRUE(base::IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F"));
    EXPECT_FALSE(
        base::IsValidUtf8("a\x80"
                          "b"));
    // These bytes have the three-byte pattern but would decode to U+D800, a surrogate, which UTF-8
    // does not allow.
    EXPECT_FALSE(base::IsValidUtf8("\xED\xA0\x80"));
}

TEST(Text, ComparesIgnoringTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(base::EqualsIgnoringCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(base::EqualsIgnoringCase("abc", "abcd"));
    EXPECT_FALSE(base::EqualsIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    // The second bytes, 0xA9 and 0x89, also differ by the case bit only, but they lie outside
    // ASCII and must be compared exactly.
    EXPECT_FALSE(base::EqualsIgnoringCase("\xC3\xA9", "\xC3\x89"));
}

// Encodes one code point for the tables below, choosing the length by its size. U+202E takes three
// bytes: 0xE0 | 2, 0x80 | 0, 0x80 | 0x2E, so E2 80 AE. It does not check for surrogates or values
// past U+10FFFF, so callers pass only real code points.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes are needed from U+10000 on; the language tag U+E0001 becomes F3 A0 80 81.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Hidden and visible characters sit side by side in the table, so a range drawn one too wide or
// too narrow fails. The two joiners lie between hidden neighbours and must still pass as visible.
TEST(Text, HiddenCharactersAreTheInvisibleAndDirectionChangingOnes) {
    struct Case {
        char32_t character;
        bool hidden;
        const char* what;
    };
    const Case cases[] = {
        {0x202A, true, "left-to-right embedding"},
        {0x202B, true, "right-to-left embedding"},
        {0x202C, true, "pop directional formatting"},
        {0x202D, true, "left-to-right override"},
        {0x202E, true, "right-to-left override"},
        {0x200B, true, "zero-width space"},
        {0x200C, false, "zero-width non-joiner (Persian spelling)"},
        {0x200D, false, "zero-width joiner (joined emoji)"},
        {0x200E, true, "left-to-right mark"},
        {0x200F, true, "right-to-left mark"},
        {0x2066, true, "left-to-right isolate"},
        {0x2069, true, "pop directional isolate"},
        {0xFEFF, true, "byte order mark"},
        {0x061C, true, "Arabic letter mark"},
        {0x2060, true, "word joiner"},
        {0x2028, true, "line separator"},
        {0x2029, true, "paragraph separator"},
        {0x00AD, true, "soft hyphen"},
        {0x3164, true, "Hangul filler"},
        {0xE0001, true, "language tag"},
        {0xE007F, true, "cancel tag"},
        // Visible text, some of it beside the ranges above.
        {0x00A0, false, "no-break space"},
        {0x202F, false, "narrow no-break space"},
        {0x200A, false, "hair space"},
        {0x2010, false, "hyphen"},
        {0x2027, false, "hyphenation point"},
        {0x2030, false, "per mille sign"},
        {0x2065, false, "unassigned between the invisible operators and the isolates"},
        {0x0301, false, "combining acute accent"},
        {0xFE0F, false, "emoji variation selector"},
        {0x1F389, false, "party popper"},
        {0xE0080, false, "past the tags"},
        {'a', false, "a letter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::IsHiddenCharacter(c.character), c.hidden) << c.what;
        // Letters on both sides show that the search gets past ordinary text and reports the
        // character's place, not the start or the end.
        const std::string text = "ab" + Utf8(c.character) + "cd";
        const auto found = base::FindHiddenCharacter(text);
        // Checked in both directions: a visible character must yield no result at all. It is an
        // assertion so that the first disagreement ends the test.
        ASSERT_EQ(found.has_value(), c.hidden) << c.what;
        if (found) {
            // Two one-byte letters come first, so the offset is 2 whatever the length of the
            // character itself.
            EXPECT_EQ(found->offset, 2u) << c.what;
            EXPECT_EQ(found->character, c.character) << c.what;
        }
    }
}

// Offsets are in bytes. After the cut-short E2 80 the next character starts at 2; a search that
// trusted the first lead byte and skipped three bytes would land inside it and miss it.
TEST(Text, FindHiddenCharacterNamesTheFirstAndStepsOverBadBytes) {
    const std::string rlo = Utf8(0x202E), bom = Utf8(0xFEFF);
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> offset;
    };
    const Case cases[] = {
        {"none", "Caf\xC3\xA9 cr\xC3\xA8me \xF0\x9F\x8E\x89", std::nullopt},
        {"the first of two", "x" + bom + "y" + rlo, 1},
        {"at the end", "abc" + rlo, 3},
        {"after a stray continuation byte", "a\x80" + rlo, 2},
        {"after a sequence cut short", "\xE2\x80" + rlo, 2},
        {"cut short itself", rlo.substr(0, 2), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = base::FindHiddenCharacter(c.text);
        // Both arms need the same optional type, as an offset and nullopt have no common one.
        // Comparing optionals checks presence and place together.
        EXPECT_EQ(found ? std::optional<std::size_t>(found->offset) : std::nullopt, c.offset) << c.name;
    }
}

// The limit counts characters, not bytes, and the ellipsis takes one of them. Six two-byte letters
// with a limit of 4 keep three letters and the ellipsis. With "ab   cdefgh" and a limit of 5, the
// first four characters are "ab" and two spaces; the spaces go, leaving "ab" and the ellipsis.
TEST(Text, ShortenedKeepsWholeCharactersAndEndsWithAnEllipsis) {
    const std::string e = "\xC3\xA9";            // two bytes
    const std::string die = "\xF0\x9F\x8E\xB2";  // four bytes
    const std::string dots = "\xE2\x80\xA6";
    struct Case {
        const char* label;
        std::string text;
        std::size_t max;
        std::string shortened;
    };
    const Case cases[] = {
        {"shorter", "abc", 5, "abc"},
        {"exactly at the limit, multibyte", e + e + e, 3, e + e + e},
        {"one past", "abcdef", 5, "abcd" + dots},
        {"a two-byte character at the cut", e + e + e + e + e + e, 4, e + e + e + dots},
        {"a four-byte character at the cut", "ab" + die + die + "cd", 4, "ab" + die + dots},
        {"spaces before the cut dropped", "ab   cdefgh", 5, "ab" + dots},
        {"a limit of one", "abc", 1, dots},
    };
    for (const auto& c : cases) {
        const std::string got = base::Utf8Shortened(c.text, c.max);
        EXPECT_EQ(got, c.shortened) << c.label;
        // At most, not exactly: dropping spaces before the cut can leave the result shorter than
        // the limit.
        EXPECT_LE(base::CountUtf8Characters(got), c.max) << c.label;
    }
}

}  // namespace

// A separator ends a piece, as a newline ends a line. So ",," gives two empty pieces, not three,
// and an empty text gives none, while an empty piece between two separators is kept.
TEST(Text, SplitPiecesReadsAsALineReaderDoes) {
    using Pieces = std::vector<std::string>;
    const struct {
        std::string_view text;
        Pieces pieces;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,,b,", {"a", "", "b"}},  // the separator at the end starts nothing
        {",", {""}},
        {",,", {"", ""}},
        {",a", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(base::SplitPieces(c.text, ','), c.pieces) << c.text;
}
