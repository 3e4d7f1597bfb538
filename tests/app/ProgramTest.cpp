// The game's program from the command line: scripts that pass and fail, and
// the headless run without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/TempFolder.h"
#include "common/ServerProcess.h"

namespace {

// Runs the built fendry program through the shell and judges it by its exit code and its printed
// text. RunFendry turns one string of arguments into an Outcome, and the tests search the output
// for the words they expect. The expected codes are 0 for success, 1 for a failed script step and
// 2 for refused arguments. Script paths are relative, so the tests need a working folder that
// holds tests/scripts.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

Outcome RunFendry(const std::string& arguments) {
    // The string goes to the shell, so arguments must already be in a form the shell splits
    // rightly; 2>&1 puts error messages into the same pipe.
    std::string command = (ProjectBinDir() / "fendry").string() + " " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    // pclose waits for the program and returns a wait status, which must be unpacked to get the
    // exit code; a status that tells of a signal counts as -1, like a pipe that did not open.
    int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class ProgramTest : public ::testing::Test {
protected:
    TempFolder folder{"fendry-program"};
    // folder has to be declared before dir, since members are set up in that order.
    const std::filesystem::path& dir = folder.Path();
};

TEST_F(ProgramTest, SampleScriptPasses) {
    auto outcome = RunFendry("--headless --data-dir " + dir.string() + " --script tests/scripts/sample.txt");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("13 steps passed"), std::string::npos) << outcome.output;
    EXPECT_TRUE(std::filesystem::exists("build/sample-script.png"));
}

TEST_F(ProgramTest, WrongExpectationFailsWithWhatWasFound) {
    auto outcome =
        RunFendry("--headless --data-dir " + dir.string() + " --script tests/scripts/wrong-expectation.txt");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find(
                  "wrong-expectation.txt:4: step failed: expect-text \"Canvas/safearea/players_container/"
                  "Scroll View/Viewport/Content/Player1/Text\" \"Bob\""),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("expected \"Bob\", found \"Ann\""), std::string::npos) << outcome.output;
}

TEST_F(ProgramTest, HeadlessRunSavesAScreenshotAndSaysWhere) {
    auto shot = dir / "shot.png";
    auto outcome =
        RunFendry("--headless --frames 3 --data-dir " + dir.string() + " --screenshot " + shot.string());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_NE(outcome.output.find(std::filesystem::absolute(shot).string()), std::string::npos)
        << outcome.output;
}

TEST_F(ProgramTest, BadArgumentsAreRefusedClearly) {
    auto unknown = RunFendry("--fly");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("unknown option --fly"), std::string::npos) << unknown.output;
    auto missing = RunFendry("--headless --script");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("--script needs a value"), std::string::npos) << missing.output;
}

}  // namespace
