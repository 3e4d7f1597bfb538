// The game's program: the window on the main menu, a headless run, or (without a
// display) the demonstration game.
#include <cstdio>

#include "app/Components.h"
#include "app/Demonstration.h"
#include "app/GameConfig.h"
#include "app/data/GameData.h"
#include "engine/program/Program.h"

int main(int argc, char** argv) {
    // What crosses the game's scenes, for as long as the program runs (in the
    // browser the page's frames run on after main has returned).
    static GameData::Store store;
    GameData::Use(&store);

#ifndef __EMSCRIPTEN__
    engine::TuneAllocator();
    // The browser always has its page to draw in: no demonstration there.
    const auto request = demo::ParseDemonstration(argc, argv);
    if (!request.error.empty()) {
        std::fprintf(stderr, "fendry: %s (see --help)\n", request.error.c_str());
        return 2;
    }
    if (request.run) return demo::RunDemonstration(request.options);
#endif

    engine::ProgramSetup setup;
    setup.name = "fendry";
    setup.firstScene = "MainMenu";
    setup.registerComponents = RegisterAppComponents;
    setup.windowTitle = "Fendry";
    setup.organization = "Fendry";
    setup.dataFolderName = "Fendry2020";
    setup.configKeys = GameConfig::Keys();
    setup.configEnvironmentVariable = std::string(GameConfig::kEnvironmentVariable);
    setup.helpWithoutDisplay = "Without a display it plays a demonstration\ngame headless (see below).";
    setup.helpMore = demo::DemonstrationHelp();
    return engine::RunProgram(argc, argv, setup);
}
