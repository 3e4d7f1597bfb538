// The composition root: builds the services in dependency order, wires the
// layers to one another, runs the frame loop and tears everything down in the
// reverse order.
#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Config.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawScene.h"
#include "engine/render/Renderer.h"
#include "engine/render/Resources.h"
#include "engine/task/TaskScheduler.h"
#include "engine/task/Time.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Widgets.h"
#include "engine/window/Window.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "engine/platform/browser/BrowserShower.h"
#include "engine/platform/browser/PersistentFolder.h"
#endif

namespace engine {
namespace {

Engine* current = nullptr;

// The frame loop never lets one frame stand for more than this; a stall (a
// debugger, a suspended laptop) must not fast-forward every animation.
constexpr float kLongestRealFrame = 0.25f;
// How often the sprites' pixels nobody drew are given back.
constexpr std::uint64_t kPixelReleaseFrames = 60;
// The longest an idle loop sleeps without an event.
constexpr double kLongestIdleWait = 0.1;

}  // namespace

struct Engine::Services {
    // core
    Time time;
    Random random;
    std::unique_ptr<ComponentRegistry> registry;
    std::unique_ptr<TaskScheduler> tasks;
    std::unique_ptr<SceneManager> scenes;
    std::unique_ptr<Input> input;
    DrawList drawList;
    bool quit = false;

    // What the screen shows now, to tell a frame that changes nothing.
    std::vector<DrawList::Key> shownKeys;
    std::vector<DrawList::Key> frameKeys;
    Color shownBackground;
    Vec2 shownSize;
    bool shown = false;
    bool shownOnScreen = false;  // a frame was drawn into the mapped window
    bool presentUnchanged = false;
    bool lastUnchanged = false;
    std::uint64_t presentedFrames = 0;
    std::uint64_t unchangedFrames = 0;
    std::uint64_t drawnSceneLoads = 0;  // the scene the last presented frame showed

    // platform
    std::unique_ptr<Log> log;
    std::unique_ptr<DataFolder> files;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Localization> localization;
    std::shared_ptr<HttpClient> http;
    std::unique_ptr<Config> config;
    std::unique_ptr<SystemServices> system;
    std::shared_ptr<LocalNotifications> notifications;
    std::shared_ptr<Analytics> analytics;

    // render
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Window> window;      // the desktop backend, with its renderer
    std::unique_ptr<Renderer> headless;  // or a renderer without a window
    Renderer* renderer = nullptr;        // whichever draws

    // ui
    std::unique_ptr<Alerts> alerts;
};

Engine::Engine(EngineOptions opts) : options(std::move(opts)), services(std::make_unique<Services>()) {
    assert(!current && "only one Engine exists at a time");
    current = this;
    Services& s = *services;

    // platform
    if (options.quietLog) {
        s.log = std::make_unique<Log>(Log::MemoryOnly());
    } else if (!options.logFile.empty()) {
        s.log = std::make_unique<Log>(options.logFile);
    } else {
        s.log = std::make_unique<Log>();
    }
    if (options.dataDir.empty()) {
        assert(!options.dataFolderName.empty() && "EngineOptions: a dataDir or the data folder's names");
        options.dataDir = PerUserFolder(options.organization, options.dataFolderName);
    }
    s.files = std::make_unique<DataFolder>(options.dataDir);
    s.settings = std::make_unique<Settings>(*s.files, *s.log);
    s.localization = std::make_unique<Localization>(options.assetsDir / "localization", *s.settings, *s.log);
    StartStep("settings and texts read");
    s.config = std::make_unique<Config>();
    if (options.config) {
        *s.config = std::move(*options.config);
    } else if (!options.configFile.empty()) {
        // A bad file is reported here; every value it should have given is
        // then reported again where it is needed.
        auto loaded = Config::Load(options.configFile, options.configKeys);
        if (loaded) {
            *s.config = std::move(loaded.Value());
        } else {
            s.log->Write("Configuration: " + loaded.ErrorText());
        }
    }
#ifdef __EMSCRIPTEN__
    s.http = options.http ? options.http : std::shared_ptr<HttpClient>(MakeBrowserHttpClient());
#else
    s.http =
        options.http ? options.http : std::shared_ptr<HttpClient>(MakeCurlHttpClient(s.config->CaFile()));
#endif
    if (options.backend == Backend::Window) {
#ifdef __EMSCRIPTEN__
        s.system = MakeBrowserSystemServices(*s.log);
#else
        s.system = MakeDesktopSystemServices(*s.log);
#endif
    } else {
        s.system = std::make_unique<RecordingSystemServices>();
    }

    s.analytics =
        options.analytics
            ? options.analytics
            : std::shared_ptr<Analytics>(MakeFileAnalytics(options.dataDir / "analytics.jsonl", *s.log));
    if (options.notifications) {
        s.notifications = options.notifications;
    } else {
        DesktopNotificationsSetup setup;
        setup.file = options.dataDir / "Notifications.json";
        setup.appName = options.windowTitle.empty() ? "app" : options.windowTitle;
        // Asked once through the engine's dialog; the service remembers the answer.
        setup.ask = [this](LocalNotifications::Granted answer) {
            Localization& texts = GetLocalization();
            AlertDialog dialog;
            dialog.title = texts.Text("Notifications/AskTitle");
            dialog.message = texts.Text("Notifications/AskText");
            dialog.positiveLabel = texts.Text("Notifications/Allow");
            dialog.negativeLabel = texts.Text("Notifications/DontAllow");
#ifdef __EMSCRIPTEN__
            // The page offers the game nights for the phone's calendar while the question is up.
            dialog.onPositive = [answer] {
                BrowserRemindersAsked(false);
                answer(true);
            };
            dialog.onNegative = [answer] {
                BrowserRemindersAsked(false);
                answer(false);
            };
            BrowserRemindersAsked(true);
#else
            dialog.onPositive = [answer] { answer(true); };
            dialog.onNegative = [answer] { answer(false); };
#endif
            GetAlerts().Show(std::move(dialog));
        };
        s.notifications = MakeDesktopNotifications(std::move(setup), *s.log);
    }

    // core
    if (options.randomSeed) s.random.Seed(*options.randomSeed);
    s.time.SetTargetFrameRate(options.targetFrameRate);
    s.registry = std::make_unique<ComponentRegistry>();
    RegisterEngineComponents(*s.registry);
    s.tasks = std::make_unique<TaskScheduler>(s.time);
    s.scenes = std::make_unique<SceneManager>(options.assetsDir / "layouts", *s.registry, *s.log);
    s.input = std::make_unique<Input>(*s.scenes);
    // A task whose owner is going never resumes, even within the frame; a
    // removed object no longer takes the press or the focus.
    s.scenes->AddRemovalListener([tasks = s.tasks.get()](const Object& object, Removal moment) {
        if (moment == Removal::Marked) tasks->CancelOwnedBy(&object);
    });
    s.scenes->AddRemovalListener([input = s.input.get()](const Object& object, Removal moment) {
        if (moment == Removal::Removed) input->Forget(object);
    });

    // render
    s.resources = std::make_unique<Resources>(options.assetsDir);

    // What the scene's components may reach (their own layer's and below),
    // and the root itself for the game's components.
    ServiceRegistry& services = s.scenes->GetServices();
    services.Provide<Engine>(this);
    services.Provide<Input>(s.input.get());
    services.Provide<Resources>(s.resources.get());
    services.Provide<Localization>(s.localization.get());
    services.Provide<Log>(s.log.get());
    services.Provide<TaskScheduler>(s.tasks.get());

    // The window, or a surface in memory.
    if (options.backend == Backend::Window) {
        auto window = Window::Open(options.windowTitle, options.windowSize, *s.resources);
        if (window) {
            s.window = std::move(window.Value());
            s.renderer = &s.window->GetRenderer();
            StartStep("renderer made");
            // The one text-input path: a focused field turns typing on.
            s.input->SetTextInputListener([w = s.window.get()](bool active) { w->SetTextInput(active); });
        } else {
            s.log->Write("No renderer: " + window.ErrorText());
        }
    } else {
        auto headless = CreateHeadlessRenderer(options.windowSize, *s.resources);
        if (headless) {
            s.headless = std::move(headless.Value());
            s.renderer = s.headless.get();
        } else {
            s.log->Write("No renderer: " + headless.ErrorText());
        }
    }
    if (s.renderer) {
        s.scenes->GetScreen().SetSize(s.renderer->OutputSize());
        s.scenes->GetScreen().SetPixelDensity(s.renderer->PixelDensity());
    } else {
        s.scenes->GetScreen().SetSize(options.windowSize);
    }
}

Engine::~Engine() {
    Services& s = *services;
    // Objects first, while every service their teardown might use exists.
    s.scenes.reset();
    s.tasks->CancelAll();
    if (s.settings) {
        auto saved = s.settings->SaveIfDirty();
        if (!saved) s.log->Write("Settings not saved: " + saved.ErrorText());
    }
    s.input.reset();
    s.tasks.reset();
    s.renderer = nullptr;
    s.headless.reset();
    s.window.reset();
    s.resources.reset();
    services.reset();
    current = nullptr;
}

Engine& Engine::Current() {
    assert(current && "Engine::Current: no engine exists");
    return *current;
}

namespace {
template <typename T>
T& Need(T* service, const char* message) {
    assert(service && message);
    (void)message;
    return *service;
}
template <typename T>
T& Need(const std::unique_ptr<T>& service, const char* message) {
    assert(service && message);
    (void)message;
    return *service;
}
template <typename T>
T& Need(const std::shared_ptr<T>& service, const char* message) {
    assert(service && message);
    (void)message;
    return *service;
}
}  // namespace

Analytics& Engine::GetAnalytics() {
    return *services->analytics;
}

LocalNotifications& Engine::GetNotifications() {
    return *services->notifications;
}

Alerts& Engine::GetAlerts() {
    if (!services->alerts) services->alerts = std::make_unique<Alerts>(*services->scenes);
    return *services->alerts;
}
ComponentRegistry& Engine::GetRegistry() {
    return *services->registry;
}
const Config& Engine::GetConfig() const {
    return *services->config;
}
DataFolder& Engine::GetFiles() {
    return *services->files;
}
HttpClient& Engine::GetHttp() {
    return Need(services->http, "Engine::GetHttp: no HTTP client (not available yet)");
}
Input& Engine::GetInput() {
    return *services->input;
}
Localization& Engine::GetLocalization() {
    return *services->localization;
}
Log& Engine::GetLog() {
    return *services->log;
}
Random& Engine::GetRandom() {
    return services->random;
}
Renderer& Engine::GetRenderer() {
    return Need(services->renderer, "Engine::GetRenderer: no renderer");
}
Resources& Engine::GetResources() {
    return *services->resources;
}
SceneManager& Engine::GetScenes() {
    return *services->scenes;
}
Screen& Engine::GetScreen() {
    return services->scenes->GetScreen();
}
Settings& Engine::GetSettings() {
    return *services->settings;
}
SystemServices& Engine::GetSystem() {
    return *services->system;
}
TaskScheduler& Engine::GetTasks() {
    return *services->tasks;
}
Time& Engine::GetTime() {
    return services->time;
}

void Engine::StartStep(std::string_view step) const {
    if (options.startStep) options.startStep(step);
}

void Engine::StartDetached(Task task) {
    services->tasks->StartDetached(std::move(task));
}

bool Engine::InFrame() const {
    return services->scenes->InFrame();
}

void Engine::RunFrame(float deltaSeconds) {
    Services& s = *services;
    assert(!s.scenes->InFrame() && "Engine::RunFrame: a frame cannot run inside a frame");
    s.scenes->SetInFrame(true);
    s.time.BeginFrame(deltaSeconds);
    s.input->BeginFrame(deltaSeconds);

    // Events and input.
    if (s.window && s.window->PumpEvents(*s.input)) {
        s.scenes->GetScreen().SetSize(s.renderer->OutputSize());
        s.scenes->GetScreen().SetPixelDensity(s.renderer->PixelDensity());
    }
    if (s.http) s.http->Pump();
    s.notifications->Pump();
    if (s.alerts) s.alerts->KeepOnTop();
    s.input->Dispatch();

    s.scenes->UpdateAll(deltaSeconds);
    s.tasks->RunDue();
    s.tasks->RunEndOfFrame();
    s.scenes->EndOfFrame();

    // A failed save stays dirty and is retried next frame; the store logs the
    // first failure only, so a full disk does not flood the log.
    (void)s.settings->SaveIfDirty();

    if (s.renderer) {
        s.drawList.Clear();
        s.scenes->ForEachRoot([&s](Object& root) { DrawTree(root, s.drawList); });
        s.drawList.Keys(s.frameKeys);
        const Vec2 size = s.renderer->OutputSize();
        const Color background = s.renderer->background;
        const bool lost = s.window && s.window->TakeRedraw();
        const bool same = s.shown && !lost && !s.presentUnchanged && s.frameKeys == s.shownKeys &&
                          size.x == s.shownSize.x && size.y == s.shownSize.y &&
                          background == s.shownBackground;
        s.lastUnchanged = same;
        if (same) {
            ++s.unchangedFrames;
        } else {
            s.renderer->Present(s.drawList);
            if (++s.presentedFrames == 1) StartStep("first frame drawn");
            if (s.window && !s.window->Shown()) {
                // The window comes up with its first picture ready: drawn
                // again at once into the mapped window, in the next frame.
                s.window->Show();
                StartStep("window mapped");
            } else if (s.window && !s.shownOnScreen) {
                s.shownOnScreen = true;
                StartStep("menu drawn in the window");
            }
            if (s.scenes->SceneLoads() != s.drawnSceneLoads) {
                // The first frame of a new scene: what the last one alone drew goes.
                s.drawnSceneLoads = s.scenes->SceneLoads();
                s.renderer->ForgetUnused(s.drawList);
#ifdef __GLIBC__
                malloc_trim(0);  // and the heap's pages its objects freed
#endif
            }
            std::swap(s.shownKeys, s.frameKeys);
            s.shownBackground = background;
            s.shownSize = size;
            s.shown = true;
        }
    }
    s.tasks->RunAfterDraw();
    // Pixels of sprites that left the screen go back (decoded again if they return).
    if (s.time.FrameCount() % kPixelReleaseFrames == 0) s.resources->ReleaseIdlePixels();
    s.scenes->SetInFrame(false);
}

std::uint64_t Engine::PresentedFrames() const {
    return services->presentedFrames;
}

std::uint64_t Engine::UnchangedFrames() const {
    return services->unchangedFrames;
}

void Engine::SetPresentUnchanged(bool on) {
    services->presentUnchanged = on;
}

double Engine::IdleSeconds() const {
    const Services& s = *services;
    if (!s.lastUnchanged) return 0;
    if (s.http && s.http->InFlight() > 0) return 0;
    double wait = kLongestIdleWait;
    if (auto due = s.tasks->SecondsUntilDue()) wait = std::min(wait, *due);
    const float rate = s.time.TargetFrameRate();
    if (rate > 0 && wait < 1.0 / rate) return 0;
    return wait;
}

void Engine::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i) RunFrame(deltaSeconds);
}

#ifdef __EMSCRIPTEN__
namespace {

// One frame per animation frame of the browser, with the desktop's frame
// code; then the data folder's changes go to the browser's storage.
void BrowserFrame(void* arg) {
    static double last = emscripten_get_now();
    static bool first = true;
    auto& engine = *static_cast<Engine*>(arg);
    const double now = emscripten_get_now();
    const float delta = std::min(static_cast<float>((now - last) / 1000.0), kLongestRealFrame);
    last = now;
    engine.RunFrame(first ? 0.0f : delta);
    PersistDataFolderIfChanged(engine.GetLog());
    if (first) {
        first = false;
        // The page's marker: the first scene is drawn and takes input.
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
    if (engine.QuitRequested()) emscripten_cancel_main_loop();
}

}  // namespace

// The browser drives the loop; this returns at once (the page keeps the
// engine alive).
int Engine::Run() {
    emscripten_set_main_loop_arg(&BrowserFrame, this, 0, 0);
    return 0;
}
#else
int Engine::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    float delta = 0;
    while (!QuitRequested()) {
        const auto start = Clock::now();
        RunFrame(delta);
        // A frame that changed nothing: sleep until an event (or what is due)
        // rather than draw the same picture sixty times a second.
        if (const double idle = IdleSeconds(); idle > 0 && services->window) {
            services->window->WaitForEvent(idle);
        } else if (const float rate = services->time.TargetFrameRate(); rate > 0) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / rate));
        }
        const auto now = Clock::now();
        delta = std::min(std::chrono::duration<float>(now - last).count(), kLongestRealFrame);
        last = now;
    }
    return 0;
}
#endif

void Engine::Quit() {
    services->quit = true;
}

bool Engine::QuitRequested() const {
    return services->quit || (services->window && services->window->QuitRequested());
}

}  // namespace engine
