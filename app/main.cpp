// The game's program: the window on the main menu, a headless run, or (without a
// display) the demonstration game.
#include <cstdio>
#include <string_view>

#include "app/Components.h"
#include "app/GameConfig.h"
#include "app/session/Demonstration.h"
#include "engine/program/Program.h"

int main(int argc, char** argv) {
    const auto demo = session::ParseDemonstration(argc, argv);
    if (!demo.error.empty()) {
        std::fprintf(stderr, "fendry: %s (see --help)\n", demo.error.c_str());
        return 2;
    }
    if (demo.run) return session::RunDemonstration(demo.options);

    engine::ProgramSetup setup;
    setup.name = "fendry";
    setup.firstScene = "MainMenu";
    setup.registerComponents = RegisterAppComponents;
    setup.windowTitle = "Fendry";
    setup.organization = "Fendry";
    setup.dataFolderName = "Fendry2020";
    setup.configKeys = GameConfig::Keys();
    setup.configEnvironmentVariable = std::string(GameConfig::kEnvironmentVariable);
    const int code = engine::RunProgram(argc, argv, setup);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") std::fputs(session::DemonstrationHelp(), stdout);
    }
    return code;
}
