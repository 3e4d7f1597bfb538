// The new custom cards one client address may store a day. The per-writer
// limit alone does not bound storage: a client can make up writer ids at
// will, so the address is what is counted. Counts are per UTC day, kept in
// memory (per instance, as the write rate is), and only inserts answered 200
// count: a refused one gives its place back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/gateway/Gateway.h"

namespace server {

class NewCardQuota {
public:
    // perDay: new cards an address may store a day (at least 1). maxAddresses:
    // addresses counted apart in one day; beyond them, the newcomers of the
    // day share one count, so a client holding a whole IPv6 range cannot grow
    // the table without bound.
    explicit NewCardQuota(std::int64_t perDay, std::size_t maxAddresses = std::size_t{1} << 20)
        : perDay(perDay), maxAddresses(maxAddresses) {}

    // Takes a place for one new card of `client` on `day` (days since the
    // epoch, UTC); false when the address has used up the day's.
    bool Take(const ClientKey& client, std::int64_t day);
    // The insert that took a place on `day` was not stored.
    void GiveBack(const ClientKey& client, std::int64_t day);

    std::int64_t PerDay() const { return perDay; }

private:
    struct KeyHash {
        std::size_t operator()(const ClientKey& key) const;
    };
    std::int64_t* CountOf(const ClientKey& client, bool make);

    const std::int64_t perDay;
    const std::size_t maxAddresses;
    std::mutex mutex;
    std::int64_t today = 0;
    std::unordered_map<ClientKey, std::int64_t, KeyHash> counts;  // of `today`
};

// A gateway whose card inserts, and whose reports of cards, are each held to
// a NewCardQuota by the address they come from (SubmitFrom; Submit alone is
// not counted), answered 429 with Retry-After beyond it; a count of 0 is no
// limit. Everything else goes to `inner` as it is.
std::unique_ptr<Gateway> WithNewCardQuota(std::unique_ptr<Gateway> inner, std::int64_t perDay,
                                          std::int64_t reportsPerDay = 0);

}  // namespace server
