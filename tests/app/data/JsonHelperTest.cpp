// JSON forms of the shared records: exact compact output, forgiving reads of
// what servers send, and whole-list failure on bad input.
#include "app/data/JsonHelper.h"

#include <gtest/gtest.h>

namespace {

using ChallengeClass::TamskChallenge;
using CustomChallengeClass::CustomChallenge;
using PlayerClass::Player;

// Expected texts are compared byte for byte, so member order, the missing spaces and the escapes
// are all part of the contract. An empty list still gets its wrapper.
TEST(JsonHelper, WritesTheCompactWrappedFormInFieldOrder) {
    TamskChallenge card;
    card.question = "Who \"laughs\" first?";
    card.gender = "B";
    card.age = "T";
    card.id = 12;
    card.round = 2;
    card.minplayer = 3;
    card.mode = -1;
    card.soft = true;
    // The newline here is a real one, and the raw string expected below holds a backslash and an
    // n, so the writer has to escape it.
    CustomChallenge custom{7, "line one\nline two", "French", 1};

    struct Case {
        const char* label;
        std::string actual;
        std::string expected;
    };
    // Raw strings keep backslashes as they stand, which lets the expected JSON escapes be read
    // directly. The last case needs an ordinary string instead, because \xC3\xA9 must turn into
    // the two bytes of the accented letter.
    const Case cases[] = {
        {"empty list", JsonHelper::ToJson(std::vector<std::int32_t>{}), R"({"array":[]})"},
        {"packs", JsonHelper::ToJson(std::vector<std::int32_t>{0, 2}), R"({"array":[0,2]})"},
        {"players", JsonHelper::ToJson(std::vector<Player>{{"Ann", "female", 0}, {"B\\o\"b", "", -3}}),
         R"({"array":[{"name":"Ann","gender":"female","point":0},{"name":"B\\o\"b","gender":"","point":-3}]})"},
        {"card", JsonHelper::ToJson(std::vector<TamskChallenge>{card}),
         R"({"array":[{"question":"Who \"laughs\" first?","gender":"B","age":"T","id":12,"round":2,"minplayer":3,"mode":-1,"soft":true}]})"},
        {"custom", JsonHelper::ToJson(std::vector<CustomChallenge>{custom}),
         R"({"array":[{"id":7,"content":"line one\nline two","language":"French","ison":1}]})"},
        {"utf-8 stays as it is", JsonHelper::ToJson(std::vector<Player>{{"Zoé", "male", 1}}),
         "{\"array\":[{\"name\":\"Zo\xC3\xA9\",\"gender\":\"male\",\"point\":1}]}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

TEST(JsonHelper, RecordsRoundTripFieldByField) {
    // The points cover both ends of the 32-bit range. The lowest is spelled as a subtraction
    // because 2147483648 alone does not fit a 32-bit int. The names mix escaped characters with
    // two-byte and four-byte UTF-8 sequences.
    const std::vector<Player> players = {
        {"Ann", "female", 0},
        {"quote \" and backslash \\ and slash /", "male", 5},
        {"tab\tnew line\ncarriage\r", "", -2147483647 - 1},
        {"\xF0\x9F\x8E\xB2 Zo\xC3\xA9", "female", 2147483647},
        {"", "", 0},
    };
    // ToJson writes the wrapped form, so FromJson is its partner here; getJsonArray takes the bare
    // list.
    auto read = JsonHelper::FromJson<Player>(JsonHelper::ToJson(players));
    ASSERT_TRUE(read.Ok()) << read.ErrorText();
    EXPECT_EQ(read.Value(), players);

    // The content looks like the wrapper itself. A reader that searched the text for "array"
    // instead of parsing it would pick up the wrong list.
    CustomChallenge custom{3, "{\"array\":[1]} inside a text", "English", 0};
    auto customs =
        JsonHelper::FromJson<CustomChallenge>(JsonHelper::ToJson(std::vector<CustomChallenge>{custom}));
    ASSERT_TRUE(customs.Ok()) << customs.ErrorText();
    EXPECT_EQ(customs.Value(), std::vector<CustomChallenge>{custom});
}

// Only the five fields in Case are compared. Gender, age and minplayer appear in some inputs and
// have to be accepted, but their values are not checked here.
TEST(JsonHelper, ReadsCardsAsServersSendThem) {
    struct Case {
        const char* label;
        const char* json;
        std::int32_t id;
        std::int32_t round;
        std::int32_t mode;
        bool soft;
        std::string question;
    };
    // Integers may arrive bare, quoted or as a float with no fraction: 12, "12" and 7.0 all read.
    // Quoted digits are decimal, so "007" gives 7. A null member counts as a missing one: round
    // null stays 0 and question null stays empty.
    const Case cases[] = {
        {"numbers and boolean",
         R"([{"question":"Q","gender":"B","age":"T","id":12,"round":2,"minplayer":3,"mode":1,"soft":true}])",
         12, 2, 1, true, "Q"},
        {"quoted digits and quoted flag",
         R"([{"question":"Q","gender":"B","age":"T","id":"12","round":"2","minplayer":"3","mode":"-1","soft":"1"}])",
         12, 2, -1, true, "Q"},
        {"flag as 0", R"([{"question":"Q","id":4,"mode":0,"soft":0}])", 4, 0, 0, false, "Q"},
        {"flag as \"0\"", R"([{"question":"Q","id":4,"mode":0,"soft":"0"}])", 4, 0, 0, false, "Q"},
        {"flag as 1", R"([{"question":"Q","id":4,"mode":0,"soft":1}])", 4, 0, 0, true, "Q"},
        {"extra members ignored",
         R"([{"question":"Q","id":5,"mode":2,"language":"English","extra":{"deep":[1,2]},"likes":"many"}])",
         5, 0, 2, false, "Q"},
        {"missing and null members keep defaults", R"([{"id":6,"mode":3,"round":null,"question":null}])", 6,
         0, 3, false, ""},
        {"integral number in float form", R"([{"question":"Q","id":7.0,"mode":1}])", 7, 0, 1, false, "Q"},
        {"leading zeros in quoted digits", R"([{"question":"Q","id":"007","mode":"0"}])", 7, 0, 0, false,
         "Q"},
    };
    for (const auto& c : cases) {
        auto cards = JsonHelper::getJsonArray<TamskChallenge>(c.json);
        ASSERT_TRUE(cards.Ok()) << c.label << ": " << cards.ErrorText();
        // The size is asserted before element 0 is taken, since indexing an empty vector is
        // undefined.
        ASSERT_EQ(cards.Value().size(), 1u) << c.label;
        const auto& card = cards.Value()[0];
        EXPECT_EQ(card.id, c.id) << c.label;
        EXPECT_EQ(card.round, c.round) << c.label;
        EXPECT_EQ(card.mode, c.mode) << c.label;
        EXPECT_EQ(card.soft, c.soft) << c.label;
        EXPECT_EQ(card.question, c.question) << c.label;
    }
}

// Lists of plain integers take the same path as lists of records, quoted digits included: "2"
// between 0 and 4 reads as 2. Blanks around and inside the brackets do not matter.
TEST(JsonHelper, BareAndEmptyLists) {
    EXPECT_TRUE(JsonHelper::getJsonArray<std::int32_t>("[]").Value().empty());
    EXPECT_TRUE(JsonHelper::getJsonArray<TamskChallenge>(" [ ] ").Value().empty());
    EXPECT_EQ(JsonHelper::getJsonArray<std::int32_t>("[0, \"2\", 4]").Value(),
              (std::vector<std::int32_t>{0, 2, 4}));
    // The first record has a quoted id and flag and an unknown writer member, which is dropped.
    // Neither record has a language, so both keep the empty default.
    auto customs = JsonHelper::getJsonArray<CustomChallenge>(
        R"([{"id":"31","content":"Mine","ison":"1","writer":"123"},{"id":32,"content":"Off","ison":0}])");
    ASSERT_TRUE(customs.Ok()) << customs.ErrorText();
    EXPECT_EQ(customs.Value(), (std::vector<CustomChallenge>{{31, "Mine", "", 1}, {32, "Off", "", 0}}));
}

// One bad element rejects the list, even when the elements before it were good; no partial result
// is handed back.
TEST(JsonHelper, BadTextFailsTheWholeList) {
    struct Case {
        const char* label;
        const char* json;
    };
    // 4294967296 is 2 to the 32nd and would become 0 if simply cut to 32 bits; 2147483648 is one
    // past the largest value. The last case guards against pasting the text between {"array": and
    // }: that would give a valid object with two "array" members, so the text must hold as a list
    // by itself.
    const Case cardCases[] = {
        {"empty text", ""},
        {"not JSON", "Error empty"},
        {"truncated", R"([{"question":"Q","id":1},{"quest)"},
        {"an object, not an array", R"({"array":[]})"},
        {"an element that is not an object", R"([{"id":1},"x"])"},
        {"letters in an integer", R"([{"id":1},{"id":"12a"}])"},
        {"empty quoted integer", R"([{"id":""}])"},
        {"a fraction", R"([{"id":1.5}])"},
        {"past 32 bits", R"([{"id":4294967296}])"},
        {"quoted past 32 bits", R"([{"id":"2147483648"}])"},
        {"flag neither boolean nor 0/1", R"([{"soft":"yes"}])"},
        {"flag 2", R"([{"soft":2}])"},
        {"number in a text member", R"([{"question":5}])"},
        {"a second member smuggled in", R"([{"id":1}], "array": [{"id":2}])"},
    };
    for (const auto& c : cardCases) {
        auto cards = JsonHelper::getJsonArray<TamskChallenge>(c.json);
        EXPECT_FALSE(cards.Ok()) << c.label;
    }
    EXPECT_FALSE(JsonHelper::getJsonArray<std::int32_t>("[1,{}]").Ok());
    // A player has to be an object with named members; an array of values in field order is not
    // accepted.
    EXPECT_FALSE(JsonHelper::getJsonArray<Player>("[[\"Ann\"]]").Ok());
    EXPECT_FALSE(JsonHelper::FromJson<std::int32_t>("[1]").Ok()) << "the wrapped reader wants the wrapper";

    // The message counts elements from zero, so the second card is "element 1", and it gives the
    // failing member in quotes.
    auto failed = JsonHelper::getJsonArray<TamskChallenge>(R"([{"id":1},{"id":"12a"}])");
    ASSERT_FALSE(failed.Ok());
    EXPECT_NE(failed.ErrorText().find("element 1"), std::string::npos) << failed.ErrorText();
    EXPECT_NE(failed.ErrorText().find("\"id\""), std::string::npos) << failed.ErrorText();
}

TEST(JsonHelper, ABadValueIsDescribedNotWrittenOut) {
    // Deep values and long ones: the message says what was found in a few
    // words, and nothing deep is walked or printed.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Sixty levels must still parse, so that the error describes the value rather than the syntax.
    // In the object case this sits inside the list, the card and the question object, 63 levels in
    // all.
    const std::string nearCap = std::string(60, '[') + std::string(60, ']');
    // Valid JSON whose quoted number is 200,000 digits long. The message may quote only a piece of
    // it, which the expected "..." shows.
    const std::string wide = "[{\"id\":\"" + std::string(200'000, '1') + "\"}]";
    struct Case {
        const char* label;
        std::string json;
        const char* says;  // part of the message
    };
    const Case cases[] = {
        {"a list nested 100,000 deep", deep, "not valid JSON"},
        {"cards nested 100,000 deep", "[{\"question\":" + deep + "}]", "not valid JSON"},
        {"a list nested 100,000 deep, cut off", std::string(100'000, '['), "not valid JSON"},
        {"an element nested 60 deep", "[" + nearCap + "]", "an array of 1 elements"},
        {"a member holding an array", "[{\"question\":[1,2,3]}]", "an array of 3 elements"},
        {"a member holding an object", "[{\"question\":{\"a\":1,\"b\":" + nearCap + "}}]",
         "an object of 2 members"},
        {"a long text for a number", wide, "..."},
    };
    // The 120-byte limit applies to both readers, but the wording is checked only for the bare
    // one; the wrapped call must just fail briefly.
    for (const auto& c : cases) {
        auto cards = JsonHelper::getJsonArray<TamskChallenge>(c.json);
        ASSERT_FALSE(cards.Ok()) << c.label;
        EXPECT_NE(cards.ErrorText().find(c.says), std::string::npos) << c.label << ": " << cards.ErrorText();
        EXPECT_LT(cards.ErrorText().size(), 120u) << c.label;
        auto wrapped = JsonHelper::FromJson<TamskChallenge>("{\"array\":" + c.json + "}");
        ASSERT_FALSE(wrapped.Ok()) << c.label;
        EXPECT_LT(wrapped.ErrorText().size(), 120u) << c.label;
    }
}

// Broken text is the exception to whole-list failure: it costs only the record that holds it.
TEST(JsonHelper, ARecordWithBrokenUtf8IsLeftOutAndTheOthersKept) {
    struct Case {
        const char* label;
        std::string broken;  // raw bytes inside one card's text
    };
    // The cut-off case ends in 0xC3, which promises one more byte, but the closing quote follows;
    // the reader must not swallow that quote. C0 AF is a two-byte spelling of the slash, ED A0 80
    // encodes U+D800, and F4 90 80 80 encodes U+110000.
    const Case cases[] = {
        {"a lone continuation byte", "caf\x80"}, {"a cut-off sequence", "caf\xC3"},
        {"an overlong form", "\xC0\xAF"},        {"an encoded surrogate", "\xED\xA0\x80"},
        {"a byte never in UTF-8", "\xFF"},       {"past U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const auto& c : cases) {
        const std::string cards = R"([{"question":"first","id":1},{"question":")" + c.broken +
                                  R"(","id":2},{"question":"caf\u00e9 \u2026","id":3}])";
        auto read = JsonHelper::getJsonArray<TamskChallenge>(cards);
        ASSERT_TRUE(read.Ok()) << c.label << ": " << read.ErrorText();
        std::vector<int> ids;
        for (const auto& card : read.Value()) ids.push_back(card.id);
        EXPECT_EQ(ids, (std::vector<int>{1, 3})) << c.label;
        EXPECT_EQ(read.Value().back().question, "caf\xC3\xA9 \xE2\x80\xA6") << c.label;

        // Here the broken record comes first, so the surviving one moves up to index 0.
        const std::string custom = R"([{"id":5,"content":")" + c.broken + R"("},{"id":6,"content":"ok"}])";
        auto mine = JsonHelper::getJsonArray<CustomChallenge>(custom);
        ASSERT_TRUE(mine.Ok()) << c.label;
        ASSERT_EQ(mine.Value().size(), 1u) << c.label;
        EXPECT_EQ(mine.Value()[0].id, 6) << c.label;
    }
    // Outside a text a bad byte still breaks the JSON itself.
    EXPECT_FALSE(JsonHelper::getJsonArray<TamskChallenge>("[{\"id\":1}\xFF]").Ok());
}

}  // namespace
