// Reading UTF-8 a character at a time, well-formed or not, the ASCII
// case-insensitive compare, and the characters a reader cannot see.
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

// Invisible and direction controls, each range at its ends, against the
// characters next to them and the no-break spaces French needs.
TEST(Text, TellsInvisibleAndDirectionControls) {
    const char32_t invisible[] = {0x00AD, 0x061C, 0x200B, 0x200D, 0x200E, 0x200F, 0x202A,  0x202E,
                                  0x2060, 0x2064, 0x2066, 0x2069, 0x3164, 0xFEFF, 0xE0001, 0xE007F};
    const char32_t visible[] = {'a',    ' ',    0x00A0, 0x00AC, 0x00AE, 0x200A,  0x2010, 0x2019,
                                0x2029, 0x202F, 0x2070, 0x00E9, 0xFEFE, 0xE0080, 0x1F600};
    for (char32_t c : invisible) EXPECT_TRUE(base::IsInvisibleOrBidiControl(c)) << std::hex << +c;
    for (char32_t c : visible) EXPECT_FALSE(base::IsInvisibleOrBidiControl(c)) << std::hex << +c;
}

}  // namespace
