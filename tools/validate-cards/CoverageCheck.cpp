// The coverage check; see CoverageCheck.h.
#include "tools/validate-cards/CoverageCheck.h"

#include <string>

namespace validate {

using namespace server::catalog;

Cells<Coverage> CheckCoverage(const File& file, std::vector<Problem>& problems) {
    Cells<Coverage> cells{};
    for (int pack = 0; pack <= kMaxPack; ++pack) {
        for (int round = 1; round <= kMaxRound; ++round) {
            const Coverage c = CountCoverage(file.cards, pack, round);
            cells[static_cast<std::size_t>(pack)][static_cast<std::size_t>(round - 1)] = c;
            const Coverage least = MinimumCoverage(round);
            for (const auto& setting : kCoverageSettings) {
                // The same member pointer reads both numbers; a count equal to the minimum passes.
                const int have = c.*setting.cell;
                const int need = least.*setting.cell;
                if (have < need)
                    problems.push_back({file.path.string(), 0,
                                        "pack " + std::to_string(pack) + ", round " + std::to_string(round) +
                                            ": " + std::to_string(have) + " cards for " + setting.who +
                                            ", at least " + std::to_string(need) + " needed"});
            }
        }
    }
    return cells;
}

}  // namespace validate
