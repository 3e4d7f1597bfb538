// Harness scripts: what each line parses to, and errors that name the line.
#include "engine/harness/Script.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Kind = ScriptStep::Kind;

TEST(ScriptParse, EveryStepKind) {
    auto steps = ParseScript(
        "# menu walk\n"
        "\n"
        "load MainMenu\n"
        "step 10\n"
        "step 3 0.5\n"
        "tap Canvas/safearea/play\n"
        "type Canvas/name \"Ann \\\"the\\\" Bold\"\n"
        "drag Canvas/list 0 -300\n"
        "expect-text Canvas/title \"Hello world\"\n"
        "expect-active Canvas/panel\n"
        "expect-inactive Canvas/panel\r\n"
        "expect-log \"Switch age\"\n"
        "screenshot shots/menu.png\n"
        "wait-until active Canvas/panel 120\n"
        "wait-until inactive Canvas/panel 5\n"
        "wait-until text Canvas/title \"Hi\" 7\n");
    // A failed parse has no steps to read, so the test stops here and prints the parser's message.
    ASSERT_TRUE(steps) << steps.ErrorText();
    const auto& s = steps.Value();
    // The comment and the blank line yield no step, which leaves 14 of the 16 lines.
    ASSERT_EQ(s.size(), 14u);

    EXPECT_EQ(s[0].kind, Kind::Load);
    EXPECT_EQ(s[0].path, "MainMenu");
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[1].kind, Kind::Step);
    EXPECT_EQ(s[1].frames, 10);
    // A step without a duration runs its frames at 1/60 second each; the next step gives its own.
    EXPECT_FLOAT_EQ(s[1].frameSeconds, 1.0f / 60.0f);
    EXPECT_EQ(s[2].frames, 3);
    EXPECT_FLOAT_EQ(s[2].frameSeconds, 0.5f);
    EXPECT_EQ(s[4].kind, Kind::Type);
    // Inside quoted text a backslash before a quote keeps that quote as a character, so it does
    // not end the text.
    EXPECT_EQ(s[4].text, "Ann \"the\" Bold");
    EXPECT_EQ(s[5].kind, Kind::Drag);
    EXPECT_FLOAT_EQ(s[5].dy, -300);
    EXPECT_EQ(s[6].text, "Hello world");
    EXPECT_EQ(s[8].kind, Kind::ExpectInactive);
    EXPECT_EQ(s[8].path, "Canvas/panel");  // the carriage return is not part of the path
    EXPECT_EQ(s[9].kind, Kind::ExpectLog);
    EXPECT_EQ(s[11].kind, Kind::WaitActive);
    // For the waits, frames holds the limit after the condition, not a number of frames that must
    // run.
    EXPECT_EQ(s[11].frames, 120);
    EXPECT_EQ(s[13].kind, Kind::WaitText);
    EXPECT_EQ(s[13].text, "Hi");
    EXPECT_EQ(s[13].frames, 7);
    // The source keeps the step's line as written, quotes included, unlike the unquoted text
    // field.
    EXPECT_EQ(s[13].source, "wait-until text Canvas/title \"Hi\" 7");
}

TEST(ScriptParse, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"jump Canvas", "line 1: unknown step 'jump'"},
        {"load A\nstep", "line 2: 'step' takes 1 to 2 argument(s)"},
        {"step 0", "line 1: expected a positive whole number, found '0'"},
        {"step 2 fast", "line 1: expected a frame duration in seconds, found 'fast'"},
        {"\n\ntype Canvas/name \"Ann", "line 3: unterminated quoted text"},
        {"wait-until visible X 3", "line 1: 'wait-until' needs active, inactive or text, found 'visible'"},
        {"wait-until active X", "line 1: 'wait-until active' takes a path and a frame limit"},
        {"tap", "line 1: 'tap' takes 1 argument(s)"},
    };
    for (const auto& c : cases) {
        auto steps = ParseScript(c.script);
        // If a script parses after all, the test ends here, before it asks a successful result for
        // its error.
        ASSERT_FALSE(steps) << c.script;
        EXPECT_EQ(steps.ErrorText(), c.message) << c.script;
    }
}

}  // namespace
}  // namespace engine
