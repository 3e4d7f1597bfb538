// The cost of one headless frame of a busy screen: 20 rotated card images
// under 30 labels (a third of them wrapped over several lines), built from
// bench/layouts/FrameBench.json and run through Engine::RunFrame, so it
// pays for input, updates, tasks, removals, the draw walk and the software
// renderer's playback, exactly as a frame of the game does.
//
//   frame_bench [benchmark flags]
//   frame_bench --screenshot=FILE   saves the measured screen as PNG and exits
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Layout.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;
constexpr int kCards = 20;
constexpr int kLabels = 30;

std::filesystem::path LayoutFile() {
    return std::filesystem::path(FENDRY_SOURCE_DIR) / "bench/layouts/FrameBench.json";
}

// What the screen holds, counted from the live objects so that an edit of
// the layout cannot quietly change what the figure means.
struct Contents {
    int rotatedCards = 0;
    int labels = 0;
    int wrappedLabels = 0;
};

void Count(const engine::Object& object, Contents& contents) {
    const auto* image = object.GetComponent<engine::Image>();
    if (image && image->HasSprite() && object.GetTransform().localEuler.z != 0) ++contents.rotatedCards;
    if (const auto* text = object.GetComponent<engine::Text>()) {
        ++contents.labels;
        if (text->CurrentLayout().lines.size() > 1) ++contents.wrappedLabels;
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) Count(*object.Child(i), contents);
}

// Builds the screen with the layout loader and puts it on the persistent
// canvas: the layout lives beside the benchmark, not among the game's scenes.
// Runs two frames, so text layouts and textures are made before measuring.
engine::Result<void> BuildScreen(engine::Harness& harness) {
    engine::Engine& engine = harness.GetEngine();
    const std::filesystem::path file = LayoutFile();
    auto parsed = engine::ReadLayoutFile(file);
    if (!parsed) return engine::Error{parsed.ErrorText()};
    const engine::LayoutContext context{engine.GetRegistry(), file.string(), {}};
    auto tree = engine::BuildLayout(parsed.Value(), context);
    if (!tree) return engine::Error{tree.ErrorText()};
    engine::Object& screen = engine.GetScenes().Persistent().AddChild(std::move(tree.Value()));
    harness.Step(2);

    Contents contents;
    Count(screen, contents);
    if (contents.rotatedCards != kCards || contents.labels != kLabels || contents.wrappedLabels == 0) {
        return engine::Error{"the screen holds " + std::to_string(contents.rotatedCards) +
                             " rotated cards and " + std::to_string(contents.labels) + " labels (" +
                             std::to_string(contents.wrappedLabels) + " wrapped); expected " +
                             std::to_string(kCards) + " and " + std::to_string(kLabels)};
    }
    // A clean screen logs nothing: a missing sprite or a label too small for
    // its text would be measured as something other than what it claims.
    if (const auto lines = harness.LogLines(); !lines.empty()) return engine::Error{"log: " + lines.front()};
    return {};
}

void BM_Frame(benchmark::State& state) {
    engine::Harness harness;
    if (auto built = BuildScreen(harness); !built) {
        state.SkipWithError(built.ErrorText().c_str());
        return;
    }
    engine::Engine& engine = harness.GetEngine();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) engine.RunFrame(engine::Harness::DefaultFrame);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perFrame = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["budget_pct"] = 100.0 * perFrame / kFrameBudgetSeconds;
}
BENCHMARK(BM_Frame)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

int SaveScreenshot(const std::filesystem::path& file) {
    engine::Harness harness;
    auto built = BuildScreen(harness);
    if (built) built = harness.Screenshot(file);
    if (!built) {
        std::fprintf(stderr, "frame_bench: %s\n", built.ErrorText().c_str());
        return 1;
    }
    std::printf("%s\n", file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kScreenshot = "--screenshot=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kScreenshot)) return SaveScreenshot(std::string(arg.substr(kScreenshot.size())));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
