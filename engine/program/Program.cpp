// Argument parsing and the three ways the program runs: in a window, headless
// with a script, and headless for a moment when there is no display.
#include "engine/program/Program.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <optional>
#include <string_view>

#include "base/CommandLine.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Config.h"
#include "engine/window/Window.h"
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

namespace engine {
namespace {

// The checked command line. An empty path means the option was not given, and the defaults for
// frames and window size are the ones the help text states.
struct Arguments {
    bool headless = false;
    bool developer = false;
    bool startTimes = false;
    std::filesystem::path dataDir;
    // Optional, so that ReadConfig can pass on whether --config was given at all.
    std::optional<std::filesystem::path> config;
    std::filesystem::path assetsDir;
    std::filesystem::path script;
    std::filesystem::path screenshot;
    std::string scene;
    int frames = 120;
    Vec2 windowSize{540, 960};
};

void PrintHelp(const ProgramSetup& setup) {
    // Goes straight after "configuration file" in the help, so it brings its own leading space and
    // is empty when there is no variable to name.
    const std::string configDefault =
        setup.configEnvironmentVariable.empty() ? "" : " (default: $" + setup.configEnvironmentVariable + ")";
    const std::string withoutDisplay =
        setup.helpWithoutDisplay.empty()
            ? "Without a display it runs headless for a\nmoment, saves a screenshot and says where."
            : setup.helpWithoutDisplay;
    // The five placeholders take their values in this order: program name, sentence about running
    // without a display, configuration default, first scene. The list at the end must keep that
    // order.
    std::printf(
        "Usage: %s [options]\n"
        "\n"
        "Opens the game in a window. %s\n"
        "\n"
        "Options:\n"
        "  --config FILE     configuration file%s\n"
        "  --data-dir DIR    the app's private data folder (default: the per-user folder)\n"
        "  --assets DIR      assets folder (default: the repository's assets/)\n"
        "  --scene NAME      open this scene instead of %s\n"
        "  --headless        draw into memory instead of a window\n"
        "  --developer       switch the developer tools on (\"k\" saves a screenshot)\n"
        "  --script FILE     run a harness script headless; exit 0 when every step passes\n"
        "  --screenshot FILE where the headless run saves its picture\n"
        "  --frames N        frames the headless run shows before its screenshot (default 120)\n"
        "  --start-times     write the time of each step of the start to stderr\n"
        "  --window WxH      the window's size (default 540x960)\n"
        "  -h, --help        this text\n"
        "\n"
        "Script steps, one per line (# starts a comment):\n"
        "  load SCENE | step N [SECONDS] | tap PATH | type PATH \"TEXT\" | drag PATH DX DY\n"
        "  expect-text PATH \"TEXT\" | expect-active PATH | expect-inactive PATH\n"
        "  expect-log \"TEXT\" | screenshot FILE\n"
        "  wait-until active|inactive PATH FRAMES | wait-until text PATH \"TEXT\" FRAMES\n",
        setup.name.c_str(), withoutDisplay.c_str(), configDefault.c_str(), setup.firstScene.c_str());
    // Written with fputs, so a percent sign in the program's own text is printed as it stands.
    std::fputs(setup.helpMore.c_str(), stdout);
}

// Returns nothing when the program should stop at once, with exitCode set to 0 after --help and 2
// after a usage error. On success exitCode is left untouched.
std::optional<Arguments> Parse(int argc, char** argv, const ProgramSetup& setup, int& exitCode) {
    // A later option wins: ./run passes its --config first and the player's after.
    const base::CommandLineGrammar grammar{
        {"config", "data-dir", "assets", "script", "screenshot", "scene", "frames", "window"},
        {"headless", "developer", "start-times"},
        false,
        true};
    auto line = base::ParseCommandLine(argc, argv, grammar);
    if (!line) {
        std::fprintf(stderr, "%s: %s (see --help)\n", setup.name.c_str(), line.ErrorText().c_str());
        exitCode = 2;
        return std::nullopt;
    }
    const base::CommandLine& given = line.Value();
    // Checked before the option values below, so a bad --frames value beside --help does not turn
    // the help into an error.
    if (given.help) {
        PrintHelp(setup);
        exitCode = 0;
        return std::nullopt;
    }
    Arguments args;
    args.headless = given.Flag("headless");
    args.developer = given.Flag("developer");
    args.startTimes = given.Flag("start-times");
    if (auto v = given.Option("config")) args.config = *v;
    args.dataDir = given.Option("data-dir").value_or("");
    args.assetsDir = given.Option("assets").value_or("");
    args.script = given.Option("script").value_or("");
    args.screenshot = given.Option("screenshot").value_or("");
    args.scene = given.Option("scene").value_or("");
    if (auto v = given.Option("frames")) {
        std::string_view text = *v;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), args.frames);
        // Three ways to fail: no number or one too large for an int sets ec, "12x" stops before
        // the end of the text, and "0" parses but is below 1.
        if (ec != std::errc() || end != text.data() + text.size() || args.frames < 1) {
            std::fprintf(stderr, "%s: --frames needs a positive whole number, not %s\n", setup.name.c_str(),
                         v->c_str());
            exitCode = 2;
            return std::nullopt;
        }
    }
    if (auto v = given.Option("window")) {
        int w = 0;
        int h = 0;
        char x = 0;
        char rest = 0;
        // The last %c is there to catch trailing text. "540x960" fills three fields and passes,
        // "540x960px" fills four and "540" only one, so both of those are refused.
        if (std::sscanf(v->c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 1 || h < 1) {
            std::fprintf(stderr, "%s: --window needs a size such as 540x960, not %s\n", setup.name.c_str(),
                         v->c_str());
            exitCode = 2;
            return std::nullopt;
        }
        args.windowSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    // From here on the scene name is the one to load, so the run functions need no fallback of
    // their own.
    if (args.scene.empty()) args.scene = setup.firstScene;
    // A script implies --headless, which keeps RunProgram from asking for a display or opening a
    // window.
    if (!args.script.empty()) args.headless = true;
    return args;
}

// Read once, here, and handed to the engine: a bad file stops the program
// before any window opens.
Result<Config> ReadConfig(const Arguments& args, const ProgramSetup& setup) {
    auto file = Config::ChooseFile(args.config, setup.configEnvironmentVariable);
    // Having no file is not an error: the program goes on with a default Config. Only a chosen
    // file that fails to load gives an error, which RunProgram turns into exit code 2.
    if (!file) return Config{};
    return Config::Load(*file, setup.configKeys);
}

// Runs without a window and returns the process's exit code. noDisplay is true only when the user
// did not ask for headless, and adds a closing line that says why no window came up.
int RunHeadless(const Arguments& args, const ProgramSetup& setup, Config config, bool noDisplay) {
    HarnessOptions options;
    options.assetsDir = args.assetsDir;
    options.dataDir = args.dataDir;
    options.config = std::move(config);
    options.configKeys = setup.configKeys;
    options.developer = args.developer;
    options.registerComponents = setup.registerComponents;
    options.echoLog = true;
    Harness harness(std::move(options));
    // A script takes over the whole run and its result is the exit code. The scene, frame count
    // and screenshot options are not used on this path.
    if (!args.script.empty()) return RunScript(harness, args.script);

    if (auto loaded = harness.LoadScene(args.scene); !loaded) {
        std::fprintf(stderr, "%s: %s\n", setup.name.c_str(), loaded.ErrorText().c_str());
        return 1;
    }
    // The frames run before the picture is taken, so the screenshot shows the scene after
    // args.frames steps, 120 unless --frames says otherwise.
    harness.Step(args.frames);
    // With no --screenshot the picture goes to the temporary folder under the program's name: a
    // name of "game" gives "game-headless.png". A later run overwrites it.
    auto shot = args.screenshot.empty()
                    ? std::filesystem::temp_directory_path() / (setup.name + "-headless.png")
                    : args.screenshot;
    if (auto saved = harness.Screenshot(shot); !saved) {
        std::fprintf(stderr, "%s: screenshot not saved: %s\n", setup.name.c_str(), saved.ErrorText().c_str());
        return 1;
    }
    std::printf("%s: ran %d frames of %s headless; screenshot: %s\n", setup.name.c_str(), args.frames,
                args.scene.c_str(), std::filesystem::absolute(shot).c_str());
    if (noDisplay)
        std::printf("%s: playing needs a display; none was found, so this was a headless run.\n",
                    setup.name.c_str());
    return 0;
}

#ifdef __EMSCRIPTEN__
// The page is the window: the canvas fills the browser's viewport, and the
// engine lives as long as the page (the browser runs its frames after this
// returns).
int RunInBrowser(const Arguments& args, const ProgramSetup& setup, Config config) {
    EngineOptions options;
    options.backend = Backend::Window;
    // The default here is a fixed path in the browser's virtual file system, not the
    // DefaultAssetsDir used by the desktop path.
    options.assetsDir = args.assetsDir.empty() ? std::filesystem::path("/assets") : args.assetsDir;
    options.dataDir = args.dataDir;
    options.config = std::move(config);
    options.configKeys = setup.configKeys;
    options.windowTitle = setup.windowTitle;
    options.organization = setup.organization;
    options.dataFolderName = setup.dataFolderName;
    options.developer = args.developer;
    // The size comes from the viewport, so --window has no effect here. The lower bound of 1 keeps
    // a viewport that reports zero from giving an empty window.
    const int width = EM_ASM_INT({ return Math.max(1, Math.round(window.innerWidth)); });
    const int height = EM_ASM_INT({ return Math.max(1, Math.round(window.innerHeight)); });
    options.windowSize = {static_cast<float>(width), static_cast<float>(height)};
    // On the heap because the browser goes on calling frames after this function returns; a local
    // engine would be destroyed by then.
    auto* engine = new Engine(std::move(options));
    // Registration comes before LoadNow so that the game's own component types are known when the
    // scene is built.
    if (setup.registerComponents) setup.registerComponents(engine->GetRegistry());
    if (auto loaded = engine->GetScenes().LoadNow(args.scene); !loaded) {
        std::fprintf(stderr, "%s: %s\n", setup.name.c_str(), loaded.ErrorText().c_str());
        return 1;
    }
    return engine->Run();
}
#endif

}  // namespace

void TuneAllocator() {
#ifdef __GLIBC__
    // Pictures and text blocks come and go by the hundred kilobytes: served
    // from their own mappings they go back to the system when freed. glibc
    // would otherwise raise this bound after the first such free and keep
    // the later ones in its heap, where they fragment it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

int RunProgram(int argc, char** argv, const ProgramSetup& setup) {
    // Taken first, so the times from --start-times include argument parsing and reading the
    // configuration.
    const auto started = std::chrono::steady_clock::now();
    TuneAllocator();
    int exitCode = 0;
    // Arguments come before the configuration, since --config may name the file; both are settled
    // before an engine exists. Exit code 2 stands for bad arguments or configuration, 1 for a
    // scene that does not load.
    auto args = Parse(argc, argv, setup, exitCode);
    if (!args) return exitCode;

    auto config = ReadConfig(*args, setup);
    if (!config) {
        std::fprintf(stderr, "%s: %s\n", setup.name.c_str(), config.ErrorText().c_str());
        return 2;
    }

#ifdef __EMSCRIPTEN__
    // In the browser only an explicit headless run goes past this line; there is no check for a
    // display.
    if (!args->headless) return RunInBrowser(*args, setup, std::move(config.Value()));
#endif
    // DisplayAvailable is asked only when headless was not requested. A missing display then leads
    // to the same headless run, but with its explanation printed.
    const bool noDisplay = !args->headless && !DisplayAvailable();
    if (args->headless || noDisplay) return RunHeadless(*args, setup, std::move(config.Value()), noDisplay);

    EngineOptions options;
    options.backend = Backend::Window;
    options.assetsDir = args->assetsDir.empty() ? DefaultAssetsDir() : args->assetsDir;
    options.dataDir = args->dataDir;
    options.config = std::move(config.Value());
    options.configKeys = setup.configKeys;
    options.windowTitle = setup.windowTitle;
    options.organization = setup.organization;
    options.dataFolderName = setup.dataFolderName;
    options.developer = args->developer;
    options.windowSize = args->windowSize;
    // Seconds since main began, one line a step, for measuring the start.
    std::function<void(std::string_view)> stamp;
    if (args->startTimes) {
        // Captures the start time and name by value, so the copy handed to the engine does not
        // depend on this function's variables. The step is printed with an explicit length because
        // a string_view need not end in a null.
        stamp = [started, name = setup.name](std::string_view step) {
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started;
            std::fprintf(stderr, "%s: start: %.4f s %.*s\n", name.c_str(), since.count(),
                         static_cast<int>(step.size()), step.data());
        };
    }
    // Copied, not moved, because stamp is used once more after the scene has loaded. Without
    // --start-times it is an empty function, so it must be tested before a call.
    options.startStep = stamp;
    Engine engine(std::move(options));
    // As in the browser, the game's components are registered before the first scene is loaded.
    if (setup.registerComponents) setup.registerComponents(engine.GetRegistry());
    if (auto loaded = engine.GetScenes().LoadNow(args->scene); !loaded) {
        std::fprintf(stderr, "%s: %s\n", setup.name.c_str(), loaded.ErrorText().c_str());
        return 1;
    }
    if (stamp) stamp("scene laid out");
    return engine.Run();
}

}  // namespace engine
