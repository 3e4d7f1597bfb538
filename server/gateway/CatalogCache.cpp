// The catalogue cache; see CatalogCache.h.
#include "server/gateway/CatalogCache.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <random>

namespace server {

// Decides which compiled statements may be answered from memory, names and keeps their rows, and
// writes answers from them. A statement passes Cacheable first; Key then names its entry, Find
// looks it up, and on a miss the rows fetched with FillSql and FillParams go to Store, while
// Render turns an entry into the answer. The entries, their byte total and the generation change
// together under one mutex, shared for lookups and exclusive for changes.
bool CatalogCache::Cacheable(const CompiledStatement& compiled) {
    if (compiled.kind != CompiledStatement::Kind::Select ||
        compiled.answer != CompiledStatement::Answer::Rows || compiled.table != &CardTable())
        return false;
    for (std::string_view column : compiled.readColumns)
        if (IsCardCounter(column)) return false;
    // FillParams and Render rely on this: for a random statement they take the last parameter as
    // its integer LIMIT.
    return !compiled.params.empty() && compiled.params.back().kind == sql::Literal::Kind::Integer;
}

std::string CatalogCache::FillSql(const CompiledStatement& compiled) {
    // Cutting at ORDER BY takes the LIMIT after it away too, so the entry holds every matching
    // row.
    return compiled.randomOrder ? compiled.sql.substr(0, compiled.orderByAt) : compiled.sql;
}

std::size_t CatalogCache::FillParams(const CompiledStatement& compiled) {
    return compiled.randomOrder ? compiled.params.size() - 1 : compiled.params.size();
}

std::string CatalogCache::Key(const CompiledStatement& compiled) {
    // The prefix keeps a random statement's cut SQL apart from an ordered statement with the same
    // text.
    std::string key = compiled.randomOrder ? "R" : "O";
    key += FillSql(compiled);
    const std::size_t count = FillParams(compiled);
    for (std::size_t i = 0; i < count; ++i) {
        const sql::Literal& p = compiled.params[i];
        // Kind and length first, so no two parameter lists make one key.
        key += p.kind == sql::Literal::Kind::Integer ? "\x1fi" : "\x1ft";
        const std::string value = p.kind == sql::Literal::Kind::Integer ? std::to_string(p.integer) : p.text;
        // The text "ab" adds "t2:ab" after the separator, the integer 12 "i2:12".
        key += std::to_string(value.size());
        key += ':';
        key += value;
    }
    return key;
}

std::string CatalogCache::Render(const Entry& entry, const CompiledStatement& compiled) {
    const std::size_t count = entry.rows.size();
    std::size_t take = count;
    if (compiled.randomOrder) {
        const std::int64_t limit = compiled.params.back().integer;
        // Zero or less is caught before the cast, which would turn a negative limit into a huge
        // count.
        take = limit <= 0 ? 0 : std::min(count, static_cast<std::size_t>(limit));
    }
    std::string body;
    body.reserve(entry.bytes + 2);
    body += '[';
    if (!compiled.randomOrder) {
        for (std::size_t i = 0; i < take; ++i) {
            if (i > 0) body += ',';
            body += entry.rows[i];
        }
    } else {
        // The first `take` steps of a Fisher-Yates shuffle: a uniform random
        // pick of `take` rows in a uniform random order.
        thread_local std::mt19937_64 random{std::random_device{}()};
        thread_local std::vector<std::uint32_t> order;
        order.resize(count);
        // The buffer is reused by the thread's next call, so the last shuffle must be undone
        // first.
        std::iota(order.begin(), order.end(), 0u);
        for (std::size_t i = 0; i < take; ++i) {
            // With 5 rows, step 0 draws from 0 to 4 and step 1 from 1 to 4, so no row comes twice.
            // An empty entry never gets here, as take is then 0.
            std::uniform_int_distribution<std::size_t> pick(i, count - 1);
            std::swap(order[i], order[pick(random)]);
            if (i > 0) body += ',';
            body += entry.rows[order[i]];
        }
    }
    body += ']';
    return body;
}

std::shared_ptr<const CatalogCache::Entry> CatalogCache::Find(const std::string& key, std::int64_t at) {
    {
        std::shared_lock lock(mutex);
        if (at == generation) {
            auto found = entries.find(key);
            return found == entries.end() ? nullptr : found->second;
        }
    }
    std::unique_lock lock(mutex);
    // Compared again because another thread may have moved the generation between the two locks. A
    // caller with an older generation just misses and drops nothing.
    if (at > generation) DropAllLocked(at);
    return nullptr;
}

void CatalogCache::Store(const std::string& key, std::shared_ptr<const Entry> entry) {
    if (entry->bytes > MaxEntryBytes()) return;
    std::unique_lock lock(mutex);
    if (entry->generation < generation) return;
    if (entry->generation > generation) DropAllLocked(entry->generation);
    // An entry is at most a quarter of the budget, so it fits once the cache is emptied.
    if (bytes + entry->bytes > maxBytes) DropAllLocked(generation);
    auto [slot, added] = entries.try_emplace(key, nullptr);
    // Two threads that missed the same key both store it; the replaced entry's bytes come off
    // first.
    if (!added) bytes -= slot->second->bytes;
    bytes += entry->bytes;
    slot->second = std::move(entry);
}

// The caller holds the mutex exclusively. Answers still being rendered keep their entry alive
// through their own shared_ptr.
void CatalogCache::DropAllLocked(std::int64_t newGeneration) {
    entries.clear();
    bytes = 0;
    generation = newGeneration;
}

std::size_t CatalogCache::Bytes() const {
    std::shared_lock lock(mutex);
    return bytes;
}

std::size_t CatalogCache::Entries() const {
    std::shared_lock lock(mutex);
    return entries.size();
}

}  // namespace server
