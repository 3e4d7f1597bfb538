// The game's program: the window on the first scene, or a headless run.
#include "app/Components.h"
#include "engine/program/Program.h"

int main(int argc, char** argv) {
    engine::ProgramSetup setup;
    setup.name = "fendry";
    setup.firstScene = "Sample";
    setup.registerComponents = RegisterAppComponents;
    return engine::RunProgram(argc, argv, setup);
}
