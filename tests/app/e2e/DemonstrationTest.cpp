// The headless demonstration as a newcomer runs it: the game's program
// against a real content server, printing the whole game; the same seed
// makes the same choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"

namespace {

// Returns the lines of a program's output in printed order, without their newlines. The search
// accepts a match anywhere in a line, so a pattern that must sit at the start needs its own ^.
std::vector<std::string> LinesMatching(const std::string& output, const std::regex& pattern) {
    std::vector<std::string> lines;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, pattern)) lines.push_back(line);
    return lines;
}

TEST(Demonstration, PlaysAWholeGameHeadlessAndRepeatsItsChoicesWithTheSameSeed) {
    TempFolder folder("fendry-demo-test");
    const auto catalogue = folder.Path() / "English.tsv";
    {
        // The inner scope closes the stream, so the whole catalogue is on disk before the server
        // is started with it.
        std::ofstream out(catalogue);
        out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
        // The id runs on across all three loops: 4 rounds of 3 packs with 4 cards each give the
        // ids 1 to 48, none used twice.
        int id = 1;
        for (int round = 1; round <= 4; ++round)
            for (int pack = 0; pack <= 2; ++pack)
                for (int i = 0; i < 4; ++i, ++id)
                    out << id << '\t' << pack << '\t' << round << "\tB\tB\t0\t2\tcard " << id << "\n";
    }
    ServerProcessOptions options;
    options.catalogueFiles = {catalogue};
    auto server = ServerProcess::Start(std::move(options));
    ASSERT_TRUE(server) << server.ErrorText();
    const auto config = folder.Path() / "fendry.conf";
    // The unnamed stream is destroyed at the end of this statement, which writes the file out
    // before the program reads it.
    std::ofstream(config) << GameConfigFor(*server.Value());

    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        // Each run gets its own folder, so the second count of pictures can't include those of the
        // first.
        const auto shots = folder.Path() / ("shots" + std::to_string(run));
        std::string output;
        const int code = RunProgram({(ProjectBinDir() / "fendry").string(), "--seed", "41", "--config",
                                     config.string(), "--shots", shots.string()},
                                    output);
        ASSERT_EQ(code, 0) << output;
        for (const char* part : {"Round 1", "Round 5", "Ranking", "seed 41"})
            EXPECT_NE(output.find(part), std::string::npos) << part << "\n" << output;
        const auto progress = LinesMatching(output, std::regex(R"(^  \d/\d  )"));
        // One progress line a card: 3 + 4 + 5 + 5 + 8 over the five rounds. Stopping here on a
        // mismatch also keeps front() and back() off an empty list.
        ASSERT_EQ(progress.size(), 25u) << output;
        EXPECT_EQ(progress.front().substr(0, 5), "  1/3");
        EXPECT_EQ(progress.back().substr(0, 5), "  8/8");
        EXPECT_NE(output.find("Screenshots: " + std::filesystem::absolute(shots).string()),
                  std::string::npos);
        size_t pictures = 0;
        for (const auto& entry : std::filesystem::directory_iterator(shots))
            pictures += entry.path().extension() == ".png";
        EXPECT_GE(pictures, 6u) << "new round, table, card, dashboard, marked dashboard, ranking";
        // What the demonstration decides itself: which players it marks.
        std::string marks;
        for (const auto& line : LinesMatching(output, std::regex("done by:"))) marks += line + "\n";
        runs.push_back(marks);
    }
    // A failed ASSERT in the loop leaves the test, so both entries exist here.
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
