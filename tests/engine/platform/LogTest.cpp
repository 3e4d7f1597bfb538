// The diagnostic log keeps what was written for tests and echoes it to a file.
#include "engine/platform/Log.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

#include "base/TempFolder.h"

namespace {

// Writes lines to a log and reads them back from memory, from a file or from both. Memory holds a
// limited number of the newest lines, whichever sink is used, while a file sink also appends to
// what earlier runs left there.
TEST(Log, CapturesLinesInOrderUntilCleared) {
    engine::Log log = engine::Log::MemoryOnly();
    log.Write("Error empty");
    log.Write("Switch age");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error empty", "Switch age"}));
    EXPECT_TRUE(log.Contains("age"));
    // The search respects case: each line has one small e, and the capital in "Error" does not
    // match.
    EXPECT_EQ(log.Count("e"), 2u);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(log.Contains("Error"));
}

TEST(Log, MemoryKeepsOnlyTheNewestLines) {
    engine::Log log = engine::Log::MemoryOnly();
    for (size_t i = 0; i < engine::Log::Capacity() + 5; ++i) log.Write("line " + std::to_string(i));
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), engine::Log::Capacity());
    EXPECT_EQ(lines.front(), "line 5");
    EXPECT_EQ(lines.back(), "line " + std::to_string(engine::Log::Capacity() + 4));
}

TEST(Log, FileSinkAppendsEveryLine) {
    TempFolder dir;
    const auto file = dir.Path() / "dev.log";
    {
        engine::Log log(file);
        EXPECT_EQ(log.Sink(), engine::LogSink::File);
        log.Write("first");
    }
    engine::Log again(file);
    again.Write("file saved : /tmp/x.png");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "first\nfile saved : /tmp/x.png\n");
    // The file carries on from the earlier log, but memory starts empty.
    EXPECT_EQ(again.Lines(), std::vector<std::string>{"file saved : /tmp/x.png"});
}

TEST(Log, UnopenableFileFallsBackToStderr) {
    TempFolder dir;
    // The parent folder does not exist, so the file cannot be opened.
    engine::Log log(dir.Path() / "missing-folder" / "dev.log");
    EXPECT_EQ(log.Sink(), engine::LogSink::Stderr);
    log.Write("still captured");
    EXPECT_TRUE(log.Contains("still captured"));
}

}  // namespace
