// The cost of one headless frame of a busy screen: 20 rotated card images
// under 30 labels (a third of them wrapped over several lines), built from
// bench/layouts/FrameBench.json and run through Engine::RunFrame, so it
// pays for input, updates, tasks, removals, the draw walk and the software
// renderer's playback, exactly as a frame of the game does.
//
//   frame_bench [--draw-all] [benchmark flags]
//   frame_bench --screenshot=FILE   saves the measured screen as PNG and exits
//   frame_bench --frames=N          runs N frames and exits (for an instruction counter)
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FrameMeasure.h"
#include "engine/core/Layout.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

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

struct FrameScreen : bench::Screen {
    engine::Harness harness;
    engine::Harness& GetHarness() override { return harness; }
};

engine::Result<std::unique_ptr<bench::Screen>> MakeScreen() {
    auto screen = std::make_unique<FrameScreen>();
    if (auto built = BuildScreen(screen->harness); !built) return engine::Error{built.ErrorText()};
    return std::unique_ptr<bench::Screen>(std::move(screen));
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv, "frame_bench", "BM_Frame", MakeScreen);
}
