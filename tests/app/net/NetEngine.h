// A headless engine for the content server client's tests: a temporary data
// folder, the real localisation and a test layouts folder, a configuration
// file that points at a loopback server (or configures no host), and frame
// stepping so tasks and HTTP run as they do in the app.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "engine/Engine.h"

class NetEngine {
public:
    struct Options {
        std::optional<std::string> host;  // content_host; none: not configured
        std::optional<std::filesystem::path> caFile;
        // Further "key = value" lines of the configuration (short time-outs).
        std::string moreConfig = {};
    };

    explicit NetEngine(const Options& options);
    ~NetEngine();
    NetEngine(const NetEngine&) = delete;
    NetEngine& operator=(const NetEngine&) = delete;

    engine::Engine& Get() { return *engine; }

    // Runs frames until done() holds, at most maxFrames; false when the cap
    // was reached. Frames wait a millisecond each so transfers get real time.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 30000);
    // Runs frames until no HTTP transfer is in flight.
    bool StepUntilIdle(int maxFrames = 30000);

    // Log lines written since the last call (or since the engine started).
    std::vector<std::string> TakeLines();

    // Writes layouts/<name>.json of the test layouts folder.
    void WriteLayout(const std::string& name, const std::string& json);

private:
    TempFolder folder{"fendry-net"};
    const std::filesystem::path& dir = folder.Path();
    std::unique_ptr<engine::Engine> engine;
    size_t linesSeen = 0;
};

// A loopback port on which nothing listens.
std::uint16_t UnusedPort();
