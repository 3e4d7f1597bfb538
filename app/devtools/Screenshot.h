// The developer's screenshot key: with the developer setting on (--developer
// or "developer = 1" in the configuration), "k" saves the screen as
// testscreen2-N.png beside the data folder. One copy lives for the whole run
// (created with the main menu); a copy a later scene brings removes itself.
#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/core/Component.h"
#include "engine/task/Task.h"

namespace engine {
class DataFolder;
}

class Screenshot : public engine::Component {
public:
    static constexpr const char* TypeName = "Screenshot";

    // The number of the next image; shared by every copy, 0 at start-up.
    static std::int32_t count;

    // The file for image number n: the data folder, "/../testscreen2-", n, ".png".
    static std::filesystem::path FileFor(const engine::DataFolder& files, std::int32_t n);
    // Whether the developer tools are on for this run.
    static bool DeveloperOn(engine::Engine& engine);

    void Created() override;
    void OnDestroyed() override;
    void Update(float deltaSeconds) override;

    // Captures the frame in which it was started, once drawn, and saves it.
    engine::Task ScreenshotEncode();

private:
    static Screenshot* instance;
    bool enabled = false;
};
