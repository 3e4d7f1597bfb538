// The engine: owns every platform service, the scenes and the frame loop.
// One Engine exists at a time; the game's static stores reach it through
// Engine::Current().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Config.h"
#include "engine/render/Backend.h"
#include "engine/task/Task.h"

namespace engine {

class Alerts;
class Analytics;
class ComponentRegistry;
class DataFolder;
class HttpClient;
class Input;
class LocalNotifications;
class Localization;
class Log;
class Random;
class Renderer;
class Resources;
class SceneManager;
class Screen;
class Settings;
class SystemServices;
class TaskScheduler;
class Time;

struct EngineOptions {
    Backend backend = Backend::Headless;
    std::filesystem::path assetsDir;   // holds layouts/, sprites/, fonts/, localization/
    std::filesystem::path dataDir;     // the app's private data folder; empty: the per-user folder below
    std::filesystem::path configFile;  // empty: no configuration file
    std::optional<Config> config;      // already read (the program's); configFile is then not read
    Vec2 windowSize{540, 960};         // pixels
    float targetFrameRate = 60;

    // Who the app is, from the program: the window's title, and the names of
    // its per-user data folder (PerUserFolder(organization, dataFolderName)),
    // used when dataDir is empty.
    std::string windowTitle;
    std::string organization;
    std::string dataFolderName;
    // The configuration file's keys besides the engine's own ca_file, and how
    // each is checked; empty: any key is taken as text.
    std::vector<ConfigKey> configKeys;
    // The developer tools are on (the program's --developer); the game may
    // also switch them on from its configuration.
    bool developer = false;

    // Tests: an HTTP client of their own (a fake that answers when told);
    // null: the curl client.
    std::shared_ptr<HttpClient> http;
    // Tests: doubles of the notification and analytics services; null: the
    // desktop's (data folder files, the desktop's notifications).
    std::shared_ptr<LocalNotifications> notifications;
    std::shared_ptr<Analytics> analytics;
    // Tests: a fixed seed for Random; none: seeded from the system.
    std::optional<std::uint64_t> randomSeed;
    // Diagnostic log: a file to append to; empty: stderr. With quietLog the
    // lines are only kept in memory (tests read them through GetLog()).
    std::filesystem::path logFile;
    bool quietLog = false;
    // Told each step of the start as it ends ("window mapped", "first frame
    // drawn"); the program's --start-times stamps them.
    std::function<void(std::string_view step)> startStep;
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();

    const EngineOptions& Options() const { return options; }

    Alerts& GetAlerts();
    Analytics& GetAnalytics();
    LocalNotifications& GetNotifications();
    ComponentRegistry& GetRegistry();
    const Config& GetConfig() const;
    DataFolder& GetFiles();
    HttpClient& GetHttp();
    Input& GetInput();
    Localization& GetLocalization();
    Log& GetLog();
    Random& GetRandom();
    Renderer& GetRenderer();
    Resources& GetResources();
    SceneManager& GetScenes();
    Screen& GetScreen();
    Settings& GetSettings();
    SystemServices& GetSystem();
    TaskScheduler& GetTasks();
    Time& GetTime();

    // Starts a task that belongs to no object: it runs to its end whatever
    // happens to scenes.
    void StartDetached(Task task);

    // One frame: events and input, component updates, due tasks, end-of-frame
    // tasks, deferred removals and scene changes, settings flush, drawing.
    void RunFrame(float deltaSeconds);
    // Several frames of one duration (tests).
    void RunFrames(int count, float deltaSeconds);
    // Whether a frame is being run (scene changes then wait for its end).
    bool InFrame() const;

    // A frame whose drawing is the one on screen already (the same commands,
    // background and size) is not drawn again: the screen keeps its picture.
    // Frames shown, and frames that changed nothing and were not.
    std::uint64_t PresentedFrames() const;
    std::uint64_t UnchangedFrames() const;
    // On: every frame is drawn and shown, also one that changes nothing (the
    // frame benchmarks measure the drawing).
    void SetPresentUnchanged(bool on);
    // How long the real-time loop may wait for an event before the next
    // frame: 0 unless the last frame changed nothing and nothing is due
    // sooner (a task's delay, a frame-by-frame task, a transfer in flight);
    // at most a tenth of a second, so what animates by the clock alone still
    // moves.
    double IdleSeconds() const;
    // The real-time loop of the app, until the window closes or Quit().
    int Run();
    void Quit();
    bool QuitRequested() const;

private:
    struct Services;
    void StartStep(std::string_view step) const;
    EngineOptions options;
    std::unique_ptr<Services> services;
};

}  // namespace engine
