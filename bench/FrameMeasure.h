// What the frame benchmarks share: the measured loop with its share of a
// 60 fps frame's budget, and the command line (benchmark flags, a screenshot
// of the measured screen, or a fixed number of frames for an instruction
// counter such as callgrind, whose count does not depend on the machine's load).
// --draw-all turns off the headless renderer's picture of the still part of
// the screen, for the cost of drawing every command. Every measured frame is
// drawn, also one that changes nothing (which the engine would skip); --idle
// leaves that skip on, for what a frame of a screen at rest costs.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "engine/Engine.h"
#include "engine/harness/Harness.h"
#include "engine/render/Renderer.h"

namespace bench {

constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// A built screen, ready to be measured: its harness and the frame time
// each measured frame is given.
struct Screen {
    virtual ~Screen() = default;
    virtual engine::Harness& GetHarness() = 0;
    virtual float FrameSeconds() const { return engine::Harness::DefaultFrame; }
    // Called before the n-th measured frame: what moves on the screen moves here.
    virtual void BeforeFrame(int /*n*/) {}
};

// Builds the screen, or says why it could not.
using MakeScreen = std::function<engine::Result<std::unique_ptr<Screen>>()>;

// With false every frame draws every command (--draw-all): the drawing's own
// cost, without the picture of the still part kept between frames.
inline void MeasureFrames(benchmark::State& state, const MakeScreen& make, bool retainStill, bool idle) {
    auto screen = make();
    if (!screen) {
        state.SkipWithError(screen.ErrorText().c_str());
        return;
    }
    Screen& measured = *screen.Value();
    engine::Engine& engine = measured.GetHarness().GetEngine();
    engine.GetRenderer().retainStill = retainStill;
    engine.SetPresentUnchanged(!idle);
    const float seconds = measured.FrameSeconds();
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        measured.BeforeFrame(n++);
        engine.RunFrame(seconds);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perFrame = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["budget_pct"] = 100.0 * perFrame / kFrameBudgetSeconds;
}

// NAME [--draw-all] [--idle] [benchmark flags] | --screenshot=FILE | --frames=N
inline int Main(int argc, char** argv, const char* name, const char* benchmarkName, const MakeScreen& make) {
    constexpr std::string_view kScreenshot = "--screenshot=";
    constexpr std::string_view kFrames = "--frames=";
    bool retainStill = true;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag != "--draw-all" && flag != "--idle") continue;
        if (flag == "--idle") {
            idle = true;
        } else {
            retainStill = false;
        }
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool screenshot = arg.starts_with(kScreenshot);
        if (!screenshot && !arg.starts_with(kFrames)) continue;
        auto screen = make();
        engine::Result<void> done;
        if (!screen) done = engine::Error{screen.ErrorText()};
        if (done && screenshot) {
            const std::filesystem::path file(arg.substr(kScreenshot.size()));
            done = screen.Value()->GetHarness().Screenshot(file);
            if (done) std::printf("%s\n", file.c_str());
        } else if (done) {
            const int frames = std::atoi(std::string(arg.substr(kFrames.size())).c_str());
            engine::Engine& engine = screen.Value()->GetHarness().GetEngine();
            engine.GetRenderer().retainStill = retainStill;
            engine.SetPresentUnchanged(!idle);
            for (int f = 0; f < frames; ++f) {
                screen.Value()->BeforeFrame(f);
                engine.RunFrame(screen.Value()->FrameSeconds());
            }
        }
        if (!done) {
            std::fprintf(stderr, "%s: %s\n", name, done.ErrorText().c_str());
            return 1;
        }
        return 0;
    }
    benchmark::RegisterBenchmark(
        benchmarkName,
        [make, retainStill, idle](benchmark::State& state) { MeasureFrames(state, make, retainStill, idle); })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
