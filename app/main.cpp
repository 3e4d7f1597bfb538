// The game's program: the window on the first scene, or a headless run.
#include "app/Components.h"
#include "app/GameConfig.h"
#include "engine/program/Program.h"

int main(int argc, char** argv) {
    engine::ProgramSetup setup;
    setup.name = "fendry";
    setup.firstScene = "Sample";
    setup.registerComponents = RegisterAppComponents;
    setup.windowTitle = "Fendry";
    setup.organization = "Fendry";
    setup.dataFolderName = "Fendry2020";
    setup.configKeys = GameConfig::Keys();
    setup.configEnvironmentVariable = std::string(GameConfig::kEnvironmentVariable);
    return engine::RunProgram(argc, argv, setup);
}
