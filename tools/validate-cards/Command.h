// validate-cards: runs the catalogue validator over the card files and
// localisation data under a root folder and prints every problem as
// file:line: reason, then the coverage table and, when asked, the kind shares.
#pragma once

#include <iosfwd>

namespace validate {

struct ValidateReport;
// The coverage table of a report: each setting's cards against its minimum.
void PrintCoverage(const ValidateReport& report, std::ostream& out);
// The kind shares of a report, per language, pack and content round.
void PrintShares(const ValidateReport& report, std::ostream& out);

// argv[0] is the program's name. 0: no problem; 1: problems; 2: bad arguments.
int ValidateCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace validate
