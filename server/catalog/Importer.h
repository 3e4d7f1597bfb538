// Loads catalogue files into the card table. Every file is checked first; a
// single problem anywhere and nothing is written. Cards are matched by id and
// updated in place (their like and dislike counters kept), so importing the
// same files again changes nothing and an id always names the same card.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/Result.h"
#include "server/catalog/Catalog.h"
#include "server/storage/Location.h"

namespace server::catalog {

struct FileSummary {
    std::string file;
    std::string language;
    int cards = 0;
    int added = 0;
    int changed = 0;
    int unchanged = 0;
    int removed = 0;  // cards of this language no longer in its file
    std::string Text() const;
};

struct ImportOutcome {
    std::vector<Problem> problems;  // when not empty, nothing was written
    std::vector<FileSummary> files;
};

// Error: the database could not be opened or written (then nothing was).
base::Result<ImportOutcome> ImportCatalog(const storage::DbLocation& location,
                                          const std::vector<std::filesystem::path>& files);
// An SQLite file.
base::Result<ImportOutcome> ImportCatalog(const std::filesystem::path& dbPath,
                                          const std::vector<std::filesystem::path>& files);

}  // namespace server::catalog
