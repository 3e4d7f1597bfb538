// Reading answers: the failure test, id answers and the soft answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/net/Answers.h"

namespace {

// Feeds tables of raw bodies and results to the answer readers and compares what they return. Ids
// come back as an optional, so a body without a readable number differs from the valid id 0. The
// readers are called directly, with no engine or server.
TEST(Answers, ReadsIdAnswers) {
    // White space is allowed around the number but not inside it: " 42 " reads as 42, "4 2" as
    // nothing. 2147483647 is the largest 32-bit int, so one more gives nullopt instead of
    // wrapping.
    struct Case {
        std::string body;
        std::optional<int> id;
    };
    // clang-format off
    const Case cases[] = {
        {"42", 42},           {" 42 ", 42},         {"42\n", 42},         {"\r\n\t42\r\n", 42},
        {"+42", 42},          {"-7", -7},           {"0", 0},             {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},           {"2147483648", std::nullopt},
        {"", std::nullopt},   {"   ", std::nullopt}, {"4 2", std::nullopt}, {"42abc", std::nullopt},
        {"+-1", std::nullopt}, {"+", std::nullopt},  {"-", std::nullopt},  {"0x10", std::nullopt},
        {"<html>error</html>", std::nullopt},       {"4.2", std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(net::ReadIdAnswer(c.body), c.id) << "body \"" << c.body << "\"";
    }
}

TEST(Answers, SoftIsOnOnlyForExactly11) {
    EXPECT_TRUE(net::ReadSoftAnswer("11"));
    // Unlike the ids, this answer is not trimmed: "11\n" and " 11" both count as off.
    for (const char* body : {"1", "0", "11\n", " 11", "111", "", "\"11\""}) {
        EXPECT_FALSE(net::ReadSoftAnswer(body)) << "body \"" << body << "\"";
    }
}

TEST(Answers, FailedMeansTransportErrorOrStatusFrom400) {
    // A transport error fails even with status 200, and its own text is reported. Otherwise the
    // status decides: 399 passes, 400 fails.
    struct Case {
        engine::HttpResult result;
        bool failed;
        std::string text;
    };
    // clang-format off
    const Case cases[] = {
        {{"Couldn't connect to server", 0, ""}, true, "Couldn't connect to server"},
        {{"Timeout was reached", 200, "[]"}, true, "Timeout was reached"},
        {{"", 404, "[]"}, true, "HTTP status 404"},
        {{"", 400, ""}, true, "HTTP status 400"},
        {{"", 500, ""}, true, "HTTP status 500"},
        {{"", 399, "x"}, false, ""},
        {{"", 200, ""}, false, ""},
        {{"", 200, "<html>error page</html>"}, false, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(net::IsFailed(c.result), c.failed) << c.text << " status " << c.result.status;
        if (c.failed) {
            // The text is compared only for failures.
            EXPECT_EQ(net::FailureText(c.result), c.text);
        }
    }
}

}  // namespace
