// validate-cards: the catalogue validator as a program of its own; see
// Command.h.
#include <iostream>

#include "tools/validate-cards/Command.h"

int main(int argc, char** argv) {
    return validate::ValidateCommand(argc, argv, std::cout, std::cerr);
}
