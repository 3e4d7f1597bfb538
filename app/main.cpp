// The game's program: opens the window (or runs headless) on the main menu.
#include <cstdio>

int main() {
    std::puts("fendry: not built yet");
    return 0;
}
