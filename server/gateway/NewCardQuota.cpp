// The new custom cards per address and day; see NewCardQuota.h.
#include "server/gateway/NewCardQuota.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "base/Text.h"
#include "server/gateway/GatewayFront.h"

namespace server {

namespace {

// Wraps a gateway so that card inserts and reports are counted by client address and day before
// they go on. SubmitFrom picks the quota, takes a place and passes the request to the inner
// gateway with a callback that gives the place back unless the answer is 200; with no place left
// it answers 429 itself. The counts sit behind a mutex, since places may be taken and given back
// on different threads.
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

std::int64_t SecondsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A player's report comes to the statement post as the one INSERT it takes.
bool IsReport(Endpoint endpoint, std::string_view query) {
    if (endpoint != Endpoint::StatementPost) return false;
    const std::size_t start = query.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && base::EqualsIgnoringCase(query.substr(start, 6), "insert");
}

class QuotaGateway final : public Gateway {
public:
    QuotaGateway(std::unique_ptr<Gateway> inner, std::int64_t cardsPerDay, std::int64_t reportsPerDay)
        : inner(std::move(inner)) {
        // NewCardQuota needs a limit of at least 1, so for 0 or less none is made and SubmitFrom
        // lets those requests through uncounted.
        if (cardsPerDay > 0) cards.emplace(cardsPerDay);
        if (reportsPerDay > 0) reports.emplace(reportsPerDay);
    }

    Reply Handle(Endpoint endpoint, std::string_view query, std::optional<std::string_view> rownbr) override {
        return inner->Handle(endpoint, query, rownbr);
    }
    void Submit(Endpoint endpoint, std::string query, std::optional<std::string> rownbr, Done done) override {
        inner->Submit(endpoint, std::move(query), std::move(rownbr), std::move(done));
    }
    void Health(std::function<void(bool)> healthy) override { inner->Health(std::move(healthy)); }
    std::string Degraded() const override { return inner->Degraded(); }

    void SubmitFrom(const ClientKey& client, Endpoint endpoint, std::string query,
                    std::optional<std::string> rownbr, Done done) override {
        NewCardQuota* quota = nullptr;
        const char* what = "";
        if (endpoint == Endpoint::CardInsert && cards) {
            quota = &*cards;
            what = " new cards a day";
        } else if (reports && IsReport(endpoint, query)) {
            quota = &*reports;
            what = " reports a day";
        }
        if (!quota)
            return inner->SubmitFrom(client, endpoint, std::move(query), std::move(rownbr), std::move(done));
        const std::int64_t now = SecondsSinceEpoch();
        const std::int64_t day = now / kSecondsPerDay;
        // The place is taken before the insert runs, so requests in flight together cannot pass
        // the limit between them.
        if (!quota->Take(client, day)) {
            Reply reply = gateway::Text(429, "refused: an address " +
                                                 std::string(quota == &*cards ? "stores" : "sends") +
                                                 " at most " + std::to_string(quota->PerDay()) + what);
            // Seconds to the next UTC midnight: at now = 90000, day is 1 and the wait is 2 * 86400
            // - 90000 = 82800.
            reply.retryAfterSeconds = static_cast<int>((day + 1) * kSecondsPerDay - now);
            return done(std::move(reply));
        }
        inner->SubmitFrom(client, endpoint, std::move(query), std::move(rownbr),
                          [quota, client, day, done = std::move(done)](Reply reply) {
                              if (reply.status != 200) quota->GiveBack(client, day);
                              done(std::move(reply));
                          });
    }

private:
    std::optional<NewCardQuota> cards, reports;
    // Goes first: its threads may still answer through the quotas until it is gone.
    std::unique_ptr<Gateway> inner;
};

}  // namespace

std::size_t NewCardQuota::KeyHash::operator()(const ClientKey& key) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

// The caller holds the mutex, also while it uses the pointer, which the clear in Take makes
// invalid. Without make, nothing is added to the table.
std::int64_t* NewCardQuota::CountOf(const ClientKey& client, bool make) {
    auto found = counts.find(client);
    if (found != counts.end()) return &found->second;
    if (!make) return nullptr;
    // Past the addresses counted apart, the newcomers share the count of a
    // key no client has (the last byte of a real key says 4 or 6).
    ClientKey key = client;
    // With maxAddresses 2, the third and fourth address of a day both count under the shared key,
    // so the table ends at 3 entries.
    if (counts.size() >= maxAddresses) key.fill(0xFF);
    return &counts[key];
}

bool NewCardQuota::Take(const ClientKey& client, std::int64_t day) {
    std::lock_guard lock(mutex);
    if (day != today) {
        counts.clear();
        today = day;
    }
    std::int64_t* count = CountOf(client, true);
    // With perDay 3, counts 0, 1 and 2 pass and the fourth request finds 3; a refusal leaves the
    // count as it was, so it has nothing to give back.
    if (*count >= perDay) return false;
    ++*count;
    return true;
}

void NewCardQuota::GiveBack(const ClientKey& client, std::int64_t day) {
    std::lock_guard lock(mutex);
    // The counts of that day are gone; lowering one now would free a place of another day.
    if (day != today) return;
    std::int64_t* count = CountOf(client, false);
    // No entry of its own means Take counted this client under the shared key; entries leave the
    // table only when the day changes, so the two agree.
    if (!count) {
        ClientKey shared;
        shared.fill(0xFF);
        count = CountOf(shared, false);
    }
    if (count && *count > 0) --*count;
}

std::unique_ptr<Gateway> WithNewCardQuota(std::unique_ptr<Gateway> inner, std::int64_t perDay,
                                          std::int64_t reportsPerDay) {
    return std::make_unique<QuotaGateway>(std::move(inner), perDay, reportsPerDay);
}

}  // namespace server
