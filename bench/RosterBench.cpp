// What a very long players file costs the main menu: a data folder whose
// PlayersInfo.json holds N players (200,000 unless told), the "MainMenu"
// scene loaded through the headless harness, and then
//   - the wall time from the scene load to the end of its first frame (the
//     roster is on the screen),
//   - the median of the frames after it,
//   - the process's resident memory before the load and its peak after.
// A one-off soak figure, not a Google Benchmark loop: each run reads the file
// once, as a start does.
//
//   roster_bench [--players=N] [--frames=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "app/engagement/WarningManager.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/harness/Harness.h"
#include "engine/platform/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
long StatusKb(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return 0;
}

long Flag(int argc, char** argv, std::string_view name, long fallback) {
    const std::string prefix = "--" + std::string(name) + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(prefix)) return std::strtol(argv[i] + prefix.size(), nullptr, 10);
    }
    return fallback;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long players = Flag(argc, argv, "players", 200'000);
    const long frames = std::max(1L, Flag(argc, argv, "frames", 10));
    TempFolder data{"fendry-roster-bench"};
    {
        // Written as the game writes the file: the compact wrapped form.
        std::ofstream file(data.Path() / "PlayersInfo.json");
        file << "{\"array\":[";
        for (long i = 0; i < players; ++i)
            file << (i ? "," : "") << "{\"name\":\"Player " << i << "\",\"gender\":\"\",\"point\":0}";
        file << "]}";
        // The day's warning and the reminders' question are not what is measured.
        std::ofstream(data.Path() / "Notifications.json") << R"({"permission": true, "pending": []})";
    }
    engine::HarnessOptions options;
    options.dataDir = data.Path();
    options.screenSize = {540, 960};
    options.registerComponents = RegisterAppComponents;
    engine::Harness harness(options);
    harness.GetEngine().GetSettings().SetString("dateLastWaring",
                                                WarningManager::LocalDate(GameData::CurrentTime()));

    const long rssBefore = StatusKb("VmRSS");
    const auto start = Clock::now();
    if (auto loaded = harness.LoadScene("MainMenu"); !loaded) {
        std::fprintf(stderr, "roster_bench: %s\n", loaded.ErrorText().c_str());
        return 1;
    }
    harness.Step();
    const auto shown = Clock::now() - start;
    std::vector<double> frameMs;
    for (long i = 0; i < frames; ++i) {
        const auto before = Clock::now();
        harness.Step();
        frameMs.push_back(Ms(Clock::now() - before));
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::printf("players in the file   %ld\n", players);
    std::printf("players on the roster %zu\n", GameData::PlayersList().size());
    std::printf("roster shown after    %.1f ms\n", Ms(shown));
    std::printf("median frame after    %.2f ms (of %ld)\n", frameMs[frameMs.size() / 2], frames);
    std::printf("resident before load  %.1f MB\n", rssBefore / 1024.0);
    std::printf("resident peak         %.1f MB\n", StatusKb("VmHWM") / 1024.0);
    return 0;
}
