// Per-address limits; see ClientLimits.h.
#include "server/http/ClientLimits.h"

#include <algorithm>
#include <string_view>

namespace server::http {

namespace {

// Buckets of addresses that went quiet are forgotten once there are this many.
constexpr std::size_t kPruneAt = 65536;

}  // namespace

// The key's 16 bytes are hashed in place through a view, since the standard library has no hash
// for std::array.
std::size_t ClientLimiter::KeyHash::operator()(const ClientKey& key) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

bool ClientLimiter::OpenConnection(const ClientKey& key) {
    std::lock_guard lock(mutex);
    // An address seen for the first time gets an entry with both counts at zero. A limit of 0
    // skips the check below but still counts, so CloseConnection finds its match.
    Counts& c = counts[key];
    if (settings.connections > 0 && c.connections >= settings.connections) {
        if (c.connections == 0 && c.handshakes == 0) counts.erase(key);
        return false;
    }
    ++c.connections;
    return true;
}

void ClientLimiter::CloseConnection(const ClientKey& key) {
    std::lock_guard lock(mutex);
    auto found = counts.find(key);
    if (found == counts.end()) return;
    // The counts are unsigned: going below zero would wrap to a huge number and refuse the address
    // from then on.
    if (found->second.connections > 0) --found->second.connections;
    // Both counts share one entry, so it goes only when neither needs it; the map then holds just
    // addresses with something open.
    if (found->second.connections == 0 && found->second.handshakes == 0) counts.erase(found);
}

bool ClientLimiter::BeginHandshake(const ClientKey& key) {
    std::lock_guard lock(mutex);
    Counts& c = counts[key];
    if (settings.handshakes > 0 && c.handshakes >= settings.handshakes) {
        if (c.connections == 0 && c.handshakes == 0) counts.erase(key);
        return false;
    }
    ++c.handshakes;
    return true;
}

void ClientLimiter::EndHandshake(const ClientKey& key) {
    std::lock_guard lock(mutex);
    auto found = counts.find(key);
    if (found == counts.end()) return;
    if (found->second.handshakes > 0) --found->second.handshakes;
    if (found->second.connections == 0 && found->second.handshakes == 0) counts.erase(found);
}

bool ClientLimiter::TakeWrite(const ClientKey& key, std::chrono::steady_clock::time_point now) {
    if (settings.writesPerSecond <= 0) return true;
    std::lock_guard lock(mutex);
    // Pruning comes before the lookup because it may erase this address's own bucket, which would
    // leave a reference to it dangling. A bucket erased here was due to be full, and the next line
    // makes it anew just as full.
    if (buckets.size() >= kPruneAt) PruneBuckets(now);
    auto [found, added] = buckets.try_emplace(key, Bucket{settings.writeBurst, now});
    Bucket& bucket = found->second;
    if (!added) {
        const double seconds = std::chrono::duration<double>(now - bucket.refilled).count();
        // With 300 writes a second and a burst of 600, an empty bucket holds 30 tokens after 0.1 s
        // and stays at 600 from 2 s on.
        bucket.tokens = std::min(settings.writeBurst, bucket.tokens + seconds * settings.writesPerSecond);
        bucket.refilled = now;
    }
    // A refused write takes nothing, and the fraction of a token gained so far is kept for the
    // next call.
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

// A bucket that would be full by now holds nothing worth keeping.
void ClientLimiter::PruneBuckets(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets.begin(); it != buckets.end();) {
        const double seconds = std::chrono::duration<double>(now - it->second.refilled).count();
        if (it->second.tokens + seconds * settings.writesPerSecond >= settings.writeBurst)
            it = buckets.erase(it);
        else
            ++it;
    }
}

}  // namespace server::http
