// The catalogue validator: checks the card files and the localisation data
// that ship together, and names the file and line of every problem. It reads
//
//   content/cards/<Language>.tsv          the cards of each language
//   content/cards/<Language>.kinds.tsv    each card's kind (Kinds.h)
//   content/cards/<Language>.alcohol.txt  words teen cards and texts never hold
//   content/cards/<Language>.drink.txt    words soft cards never hold (Wording.h)
//   assets/localization/<Language>.json and assets/localization/<Language>/*.json
//   assets/sprites/AppElements/Flag/      the flags "Settings/languageflag" names
//   assets/layouts/**.json, app/**        the terms the screens and the code name
//
// Each kind of check lives in a file of its own: the rows' coverage
// (Coverage.h), the kinds and their shares (Kinds.h), near-duplicates
// (NearDuplicates.h), the card face (CardFace.h), the words a card may hold
// (Wording.h), French typography and invisible characters (Typography.h),
// stray markup (Markup.h), the terms (Terms.h, SourceTerms.h) and the content
// query (QueryCheck.h).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"
#include "server/catalog/Coverage.h"
#include "tools/validate-cards/Kinds.h"

namespace validate {

using server::catalog::Card;
using server::catalog::Cells;
using server::catalog::Coverage;
using server::catalog::File;
using server::catalog::kMaxPack;
using server::catalog::kMaxRound;
using server::catalog::Problem;

// Whether a statement fits the card face; the reason when it does not.
using FitCheck = std::function<std::optional<std::string>(std::string_view statement)>;

struct ValidateOptions {
    std::filesystem::path root;  // the repository (or an installation) holding content/ and assets/
    FitCheck fits;               // empty: the card face is not checked
    bool postQueries = true;     // false: the content queries' form is checked, none is posted
};

struct ValidateReport {
    std::vector<Problem> problems;
    std::map<std::string, Cells<Coverage>> coverage;  // by language
    std::map<std::string, Cells<KindCounts>> kinds;   // by language
    int cards = 0;
    int terms = 0;
    int statementsPosted = 0;  // content queries run through the gateway
};

ValidateReport ValidateCatalogue(const ValidateOptions& options);

}  // namespace validate
