// contentserver validate: runs the catalogue validator over the shipped card
// files and localisation data and prints every problem as file:line.
#pragma once

#include <iosfwd>

namespace server::catalog {

struct ValidateReport;
// The coverage table of a report.
void PrintCoverage(const ValidateReport& report, std::ostream& out);

// argv[0] is the command's name. 0: no problem; 1: problems; 2: bad arguments.
int ValidateCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace server::catalog
