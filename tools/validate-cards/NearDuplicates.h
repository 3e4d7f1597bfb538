// Two cards of one language that say nearly the same thing: their content
// words (after case, punctuation, the commonest small words and the words
// that only say who are set aside) mostly the same.
#pragma once

#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"

namespace validate {

// 1 for the same content words, 0 for none in common.
double Similarity(std::string_view a, std::string_view b);
inline constexpr double kNearDuplicate = 0.75;

// Each later card of a pair is named, with the line of the earlier.
void CheckNearDuplicates(const server::catalog::File& file, std::vector<server::catalog::Problem>& problems);

}  // namespace validate
