/*
 * Saves the drawn frame as a PNG when the developer presses "k". Created keeps the first copy
 * across scene changes and reads the developer switch once. Update starts the task, which waits
 * for drawing to end, captures the image and writes the file in the next frame. The static
 * instance decides which copy stays, and the static count carries the number from shot to shot.
 */
#include "app/devtools/Screenshot.h"

#include <string>

#include "app/GameConfig.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

std::int32_t Screenshot::count = 0;
Screenshot* Screenshot::instance = nullptr;

std::filesystem::path Screenshot::FileFor(const engine::DataFolder& files, std::int32_t n) {
    return std::filesystem::path(files.PathText() + "/../testscreen2-" + std::to_string(n) + ".png");
}

bool Screenshot::DeveloperOn(engine::Engine& engine) {
    return engine.Options().developer || GameConfig(engine.GetConfig()).Developer();
}

void Screenshot::Created() {
    if (instance && instance != this) {
        // The extra copy leaves with enabled still false, so its Update does nothing.
        Owner().Destroy();
        return;
    }
    instance = this;
    Owner().SetSurvivesSceneChange(true);
    enabled = DeveloperOn(GetEngine());
}

void Screenshot::OnDestroyed() {
    // An extra copy's end must not clear the pointer to the one that stays.
    if (instance == this) instance = nullptr;
}

void Screenshot::Update(float) {
    if (!enabled) return;
    engine::Input& input = GetEngine().GetInput();
    // A "k" typed into a name or a card is text, not a command.
    if (input.Focused()) return;
    if (input.KeyPressed("k")) StartTask(ScreenshotEncode());
}

engine::Task Screenshot::ScreenshotEncode() {
    engine::Engine& engine = GetEngine();
    co_await engine::AfterDraw{};
    auto image = engine.GetRenderer().Capture();
    if (!image) {
        engine.GetLog().Write("Screenshot not taken: " + image.ErrorText());
        co_return;
    }
    co_await engine::NextFrame{};
    // Numbered from the first free name, so a new run keeps the last run's files.
    std::error_code ignored;
    while (std::filesystem::exists(FileFor(engine.GetFiles(), count), ignored)) ++count;
    const std::filesystem::path file = FileFor(engine.GetFiles(), count);
    if (auto saved = engine::SavePng(image.Value(), file); !saved) {
        engine.GetLog().Write("Screenshot not saved to " + file.string() + ": " + saved.ErrorText());
        co_return;
    }
    engine.GetLog().Write("file saved : " + file.string());
    // Reached only after a good save; a failed one leaves the number to be tried again.
    ++count;
}
