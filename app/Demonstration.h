// The headless demonstration: a group entered on the main menu, the age
// panel and the pack screen passed, then a whole game against the configured content
// server, played through the harness with real taps on the deck cards, the
// card view and the dashboard, printed as it goes (round titles and sips,
// every card's progress and statement, who was marked, the ranking) with a
// screenshot of every distinct screen. The same seed makes the same choices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace demo {

struct DemonstrationOptions {
    std::optional<std::filesystem::path> config;  // --config; else $FENDRY_CONFIG
    std::filesystem::path dataDir;                // empty: a fresh temporary folder
    std::filesystem::path assetsDir;              // empty: the repository's assets
    std::filesystem::path shotsDir;               // empty: a new folder under the temporary folder
    std::optional<std::uint64_t> seed;            // none: from the clock, printed
};

// What the command line asks for: the demonstration (with its options), an
// error in its options, or neither (the program runs as usual).
struct DemonstrationRequest {
    bool run = false;
    std::string error;
    DemonstrationOptions options;
};

// The demonstration runs for --demo or --seed N, and when no display is
// available unless another headless mode (--headless, --script, ...) or
// --help was asked for.
DemonstrationRequest ParseDemonstration(int argc, char** argv);

// Plays the game; 0 when it reached the ranking.
int RunDemonstration(const DemonstrationOptions& options);

// The demonstration's part of --help.
const char* DemonstrationHelp();

}  // namespace demo
