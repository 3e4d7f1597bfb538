// Enough cards in every pack and content round for every setting of a game
// (server/catalog/Coverage.h holds the counts and the minimums).
#pragma once

#include <vector>

#include "server/catalog/Catalog.h"
#include "server/catalog/Coverage.h"

namespace validate {

// The file's cells, each one short of its minimum named as a problem.
server::catalog::Cells<server::catalog::Coverage> CheckCoverage(
    const server::catalog::File& file, std::vector<server::catalog::Problem>& problems);

}  // namespace validate
