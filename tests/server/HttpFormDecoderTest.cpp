// Form decoding: escapes, '+', repeated and empty fields, and the escapes
// that make a form invalid.
#include "server/http/FormDecoder.h"

#include <gtest/gtest.h>

namespace {

using server::http::DecodeForm;

// A field that is present but empty ("query=" or bare "query") must come back as an empty string,
// while a field that is absent gives nullopt, so the expected value is an optional.
TEST(HttpFormDecoder, DecodesFields) {
    struct Case {
        const char* body;
        const char* field;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"query=SELECT+*+FROM+t", "query", "SELECT * FROM t"},
        {"query=a%2Bb%3Dc%26d", "query", "a+b=c&d"},
        {"query=%C3%A9t%C3%A9", "query", "\xC3\xA9t\xC3\xA9"},
        {"query=\xC3\xA9", "query", "\xC3\xA9"},  // raw UTF-8 passes through
        {"query=%0D%0A%00end", "query", std::string("\r\n\0end", 6)},
        {"query=%7e%7E", "query", "~~"},
        {"query=", "query", ""},
        {"query", "query", ""},
        {"query=first&query=second", "query", "first"},
        {"&&rownbr=1&&query=x&", "rownbr", "1"},
        {"q%75ery=named", "query", "named"},
        {"rownbr=1", "query", std::nullopt},
        {"", "query", std::nullopt},
        {"query=a=b=c", "query", "a=b=c"},
    };
    for (const Case& c : cases) {
        auto form = DecodeForm(c.body);
        ASSERT_TRUE(form.Ok()) << c.body;
        // Find hands back a view, so it is copied into a string before the optionals are compared;
        // a repeated field yields its first value.
        std::optional<std::string_view> found = form.Value().Find(c.field);
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, c.value) << c.body;
    }
}

TEST(HttpFormDecoder, RefusesBrokenEscapes) {
    // These cover an escape with no digits, with one digit and with a non-hex digit. The last two
    // put it in a later field and in a field name.
    for (const char* body :
         {"query=%", "query=%4", "query=%G1", "query=ab%2", "query=ok&rownbr=%x1", "%zz=1"}) {
        EXPECT_FALSE(DecodeForm(body).Ok()) << body;
    }
}

}  // namespace
