// Each language's content query template ("Settings/query"): its
// placeholders, the space before "{mode}", that it returns id, question and
// mode, and, filled for every game the app can set up and posted through the
// server's own gateway over every language's cards, that it is accepted and
// answers exactly that game's cards of its own language.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/catalog/Catalog.h"
#include "tools/validate-cards/Terms.h"

namespace validate {

// cardsRead: the card files had no problem, so they can be imported and the
// queries posted. Returns how many statements were posted.
int CheckQueryTemplates(const std::map<std::string, Language>& languages,
                        const std::vector<server::catalog::File>& files,
                        const std::vector<std::filesystem::path>& paths, bool cardsRead,
                        std::vector<server::catalog::Problem>& problems);

}  // namespace validate
