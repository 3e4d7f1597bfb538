// Fairness between clients: one client address may hold only so many
// connections, only so many of them in the TLS handshake, and may send only
// so many writes a second. A phone on a carrier's network shares its address
// with several hundred others, so the defaults leave room for a crowd on one
// address; they are there to keep one hostile client from taking everything.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace server::http {

struct ClientLimitSettings {
    std::size_t connections = 2000;  // open connections per address; 0: no limit
    std::size_t handshakes = 200;    // of them still in the TLS handshake; 0: no limit
    double writesPerSecond = 300;    // writes per address, refilled continuously; 0: no limit
    double writeBurst = 600;         // writes an address may send at once after a quiet spell
};

// An IPv4 address whole; an IPv6 address by its /64 network, which one
// subscriber usually holds entirely.
using ClientKey = std::array<unsigned char, 16>;

class ClientLimiter {
public:
    explicit ClientLimiter(ClientLimitSettings settings) : settings(settings) {}

    // False when the address is at its limit; a true must be matched by the Close/End call.
    bool OpenConnection(const ClientKey& key);
    void CloseConnection(const ClientKey& key);
    bool BeginHandshake(const ClientKey& key);
    void EndHandshake(const ClientKey& key);
    // Takes one write from the address's allowance; false: throttled.
    bool TakeWrite(const ClientKey& key, std::chrono::steady_clock::time_point now);

    const ClientLimitSettings& Settings() const { return settings; }

private:
    struct KeyHash {
        std::size_t operator()(const ClientKey& key) const;
    };
    struct Counts {
        std::size_t connections = 0;
        std::size_t handshakes = 0;
    };
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point refilled;
    };
    void PruneBuckets(std::chrono::steady_clock::time_point now);

    const ClientLimitSettings settings;
    std::mutex mutex;
    std::unordered_map<ClientKey, Counts, KeyHash> counts;
    std::unordered_map<ClientKey, Bucket, KeyHash> buckets;
};

}  // namespace server::http
