// The localisation data: each language's terms, read from
// assets/localization/<Language>.json and <Language>/*.json, and the checks
// on them: every term the app names (the required list, the layouts' labels,
// the code's literals) present and not empty in every language with its exact
// key, the same terms in every language, none defined twice, no stray
// markup, and a flag sprite for each language.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/catalog/Catalog.h"

namespace validate {

struct Term {
    std::string file;
    int line = 0;
    std::string text;
    bool isString = true;
};

struct Language {
    std::string name;
    std::string mainFile;  // the top-level file, where a missing term is reported
    std::map<std::string, Term> terms;
};

// Every term the app names, in every language. One list, so the validator,
// the stats and the tests agree.
const std::vector<std::string>& RequiredTerms();

// path relative to root when it lies under it, for messages.
std::string ShownPath(const std::filesystem::path& path, const std::filesystem::path& root);

std::map<std::string, Language> ReadLanguages(const std::filesystem::path& root,
                                              std::vector<server::catalog::Problem>& problems);

// Appends the problems; returns how many terms there are in all.
int CheckTerms(const std::filesystem::path& root, const std::map<std::string, Language>& languages,
               std::vector<server::catalog::Problem>& problems);

}  // namespace validate
