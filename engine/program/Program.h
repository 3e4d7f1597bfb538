// The command line of the game's program: opens the window on the first
// scene, or runs headless (a script, or a short demonstration that saves a
// screenshot) where there is no display.
#pragma once

#include <string>

#include "engine/harness/Harness.h"

namespace engine {

struct ProgramSetup {
    std::string name;        // program name in messages and --help
    std::string firstScene;  // the scene the app opens on
    RegisterComponents registerComponents;
};

int RunProgram(int argc, char** argv, const ProgramSetup& setup);

}  // namespace engine
