// The nesting count that guards every JSON reader: brackets inside strings
// (card texts hold them) never count, escapes never end a string early.
#include "base/JsonDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonDepth, CountsOnlyTheStructureOutsideStrings) {
    struct Case {
        const char* label;
        std::string text;
        std::size_t cap;
        bool within;
    };
    const Case cases[] = {
        {"flat", R"([1,2,{"a":3}])", 2, true},
        {"one level too deep", R"([[{"a":1}]])", 2, false},
        {"exactly at the cap", std::string(64, '[') + std::string(64, ']'), 64, true},
        {"one past the cap", std::string(65, '[') + std::string(65, ']'), 64, false},
        {"brackets inside a text", R"(["[[[[{{{{"])", 1, true},
        {"an escaped quote keeps the string open", R"(["\"[[[["])", 1, true},
        {"an escaped backslash closes it", R"(["\\",[[1]]])", 2, false},
        {"siblings do not add up", R"([[1],[2],[3],{"a":4}])", 2, true},
        {"unbalanced closers do not hide depth", R"(]]]][[[)", 2, false},
        {"cut off inside a text", R"(["[[[[)", 1, true},
        {"100,000 deep", std::string(100'000, '['), 64, false},
    };
    for (const auto& c : cases) EXPECT_EQ(base::JsonNestsAtMost(c.text, c.cap), c.within) << c.label;
}

}  // namespace
