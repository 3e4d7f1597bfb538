// Reading UTF-8 a character at a time, well-formed or not, and the ASCII
// case-insensitive compare.
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, ReadsUtf8ACharacterAtATimeEvenWhenIllFormed) {
    struct Case {
        const char* name;
        std::string text;
        size_t characters;
        size_t lastStart;      // where the last character starts
        std::string firstTwo;  // Utf8Prefix(text, 2)
    };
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
        EXPECT_EQ(base::Utf8Prefix(c.text, 99), c.text) << c.name;
    }
    EXPECT_TRUE(base::IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x83\x8F"));
    EXPECT_FALSE(
        base::IsValidUtf8("a\x80"
                          "b"));
    EXPECT_FALSE(base::IsValidUtf8("\xED\xA0\x80"));
}

TEST(Text, ComparesIgnoringTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(base::EqualsIgnoringCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(base::EqualsIgnoringCase("abc", "abcd"));
    EXPECT_FALSE(base::EqualsIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    EXPECT_FALSE(base::EqualsIgnoringCase("\xC3\xA9", "\xC3\x89"));
}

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
        EXPECT_LE(base::CountUtf8Characters(got), c.max) << c.label;
    }
}

}  // namespace
