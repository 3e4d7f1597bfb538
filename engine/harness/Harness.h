// Drives the real app in-process and headless, as a person would: load a
// scene, step frames, tap an object (through the same hit test a finger
// uses, so a covered button cannot be tapped), type into a field and end the
// edit, read a label, read the diagnostic log, save a screenshot. Used by
// GoogleTest and by the program's `--headless --script FILE`.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Math.h"
#include "engine/harness/Script.h"

namespace engine {

class ComponentRegistry;
class Analytics;
class HttpClient;
class LocalNotifications;
class Object;

// Registers the game's components (the engine's own are always there).
using RegisterComponents = std::function<void(ComponentRegistry&)>;

struct HarnessOptions {
    std::filesystem::path assetsDir;    // empty: the repository's assets/
    std::filesystem::path dataDir;      // empty: a fresh temporary folder, removed at the end
    std::filesystem::path configFile;   // empty: no configuration
    std::optional<Config> config;       // already read; configFile is then not read
    std::vector<ConfigKey> configKeys;  // the program's keys; empty: any key as text
    Vec2 screenSize{540, 960};
    std::uint64_t randomSeed = 1;
    std::shared_ptr<HttpClient> http;  // null: the engine's own client
    RegisterComponents registerComponents;
    bool developer = false;  // see EngineOptions::developer
    // Doubles of the notification and analytics services; null: the desktop's.
    std::shared_ptr<LocalNotifications> notifications;
    std::shared_ptr<Analytics> analytics;
    // Echo the diagnostic log to stderr as well (the script runner does).
    bool echoLog = false;
};

class Harness {
public:
    static constexpr float DefaultFrame = 1.0f / 60.0f;

    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Engine& GetEngine() { return *engine; }
    const std::filesystem::path& DataDir() const { return dataDir; }

    // Loads a scene and runs one frame, so its objects are created, started
    // and drawn.
    Result<void> LoadScene(std::string_view name);
    void Step(int frames = 1, float frameSeconds = DefaultFrame);

    // Objects by path from a root ("Canvas/safearea/play").
    Object* Find(std::string_view path) const;
    bool IsActive(std::string_view path) const;

    // A press and release at the object's centre, then one frame. Fails when
    // the object is missing, inactive, or covered by another target. Tap,
    // Type and Drag first let the input's close guard run out (Input.h), as
    // a person pauses after a tap that closed a screen; a test of a double
    // tap feeds the input itself.
    Result<void> Tap(std::string_view path);
    // Focuses the field, types the text, presses return, runs one frame.
    Result<void> Type(std::string_view path, std::string_view text);
    // Press on the object, move by delta in steps, release; then one frame.
    Result<void> Drag(std::string_view path, Vec2 delta);
    // The text shown by a label or held by an input field at that path.
    Result<std::string> TextOf(std::string_view path) const;

    // Steps frames until the condition holds; fails after maxFrames.
    Result<void> WaitUntil(const std::function<bool()>& condition, int maxFrames,
                           float frameSeconds = DefaultFrame);

    std::vector<std::string> LogLines() const;
    bool LogContains(std::string_view part) const;

    Result<void> Screenshot(const std::filesystem::path& file);

    // One script step; the error says what was expected and what was found.
    Result<void> Run(const ScriptStep& step);

    // Steps frames until a press lands again after a tap that closed a
    // screen (for a test that feeds the input itself as a person would).
    void AwaitCloseGuard();

private:
    Result<Object*> Reachable(std::string_view path) const;

    std::optional<TempFolder> ownedDataDir;  // outlives the engine, which writes there
    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
};

// The script runner behind the program's `--headless --script FILE`: runs every
// step, prints a failed step with what was expected and what was found, and
// returns the process exit code (0 when every step passed).
int RunScript(Harness& harness, const std::filesystem::path& scriptFile);

// The repository's assets folder, found from the build.
std::filesystem::path DefaultAssetsDir();

}  // namespace engine
