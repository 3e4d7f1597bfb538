// The catalogue cache: answers of the app's content queries kept in memory,
// each matching row already written as JSON. A statement in ORDER BY RANDOM()
// keeps every row its conditions match, and each answer is a fresh random
// pick of LIMIT of them in random order, as SQLite would give; any other
// statement keeps its rows in its own order.
//
// Only catalogue columns are ever cached: a statement that reads the like
// counters (good, bad), the custom cards or the soft switches goes to the
// database every time, so a like is seen by the next read. The catalogue
// itself changes only by an import, which raises the database's catalogue
// generation; every lookup names the generation it has just read, and a newer
// one drops the whole cache. Bounded by a byte budget: when a new entry would
// pass it, the cache starts again empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/gateway/Policy.h"

namespace server {

class CatalogCache {
public:
    struct Entry {
        std::int64_t generation = 0;
        std::vector<std::string> rows;  // each a JSON object, "{...}"
        std::size_t bytes = 0;          // of the rows and the key, roughly what the entry holds
    };

    explicit CatalogCache(std::size_t maxBytes) : maxBytes(maxBytes) {}

    // Whether a compiled statement may be answered from the cache.
    static bool Cacheable(const CompiledStatement& compiled);
    // What the cache keeps for a statement: the SQL to fill its entry with
    // (without ORDER BY RANDOM() and LIMIT for a random one) and how many of
    // its parameters that SQL takes.
    static std::string FillSql(const CompiledStatement& compiled);
    static std::size_t FillParams(const CompiledStatement& compiled);
    // Statements that differ only in LIMIT share an entry when random.
    static std::string Key(const CompiledStatement& compiled);
    // The answer from an entry: "[row,row,...]".
    static std::string Render(const Entry& entry, const CompiledStatement& compiled);

    // The entry for `key` if it was made at `generation`; a newer generation
    // than the cache's drops every entry.
    std::shared_ptr<const Entry> Find(const std::string& key, std::int64_t generation);
    // Keeps an entry unless its generation is already old.
    void Store(const std::string& key, std::shared_ptr<const Entry> entry);

    std::size_t Bytes() const;
    std::size_t Entries() const;
    std::size_t MaxEntryBytes() const { return maxBytes / 4; }

private:
    void DropAllLocked(std::int64_t newGeneration);

    const std::size_t maxBytes;
    mutable std::shared_mutex mutex;
    std::int64_t generation = -1;
    std::size_t bytes = 0;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> entries;
};

}  // namespace server
