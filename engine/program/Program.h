// The command line of the game's program: opens the window on the first
// scene, or runs headless (a script, or a short demonstration that saves a
// screenshot) where there is no display.
#pragma once

#include <string>
#include <vector>

#include "engine/harness/Harness.h"

namespace engine {

struct ProgramSetup {
    std::string name;        // program name in messages and --help
    std::string firstScene;  // the scene the app opens on
    RegisterComponents registerComponents;
    // What the engine is told about the app (see EngineOptions).
    std::string windowTitle;
    std::string organization;
    std::string dataFolderName;
    std::vector<ConfigKey> configKeys;
    // Where the configuration file's path is found when --config is not
    // given; empty: only --config.
    std::string configEnvironmentVariable;
    // --help: what the program does without a display, in place of the
    // engine's own sentence (a short headless run), and more text at the end
    // (the program's own options). Empty: the engine's text alone.
    std::string helpWithoutDisplay;
    std::string helpMore;
};

int RunProgram(int argc, char** argv, const ProgramSetup& setup);

// Sets the allocator up for a game's pictures (see Program.cpp). RunProgram
// calls it; a program that plays without it (the demonstration) calls it first.
void TuneAllocator();

}  // namespace engine
