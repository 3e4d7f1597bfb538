// See Sessions.h.
#include "server/admin/Sessions.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace server::admin {

namespace {

// Keeps the operators' sessions and limits login attempts, each class guarding its state with its
// own mutex. Create returns the token to the caller but files the session under the token's
// SHA-256 digest, 32 raw bytes; Find and End hash the token they are given to reach the same
// entry. TryAttempt draws on one bucket per address and one for everybody. The caller passes the
// time in, so expiry and refilling happen only during these calls.
std::string Digest(std::string_view token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace

std::string RandomToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("the system's random generator failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first, so 0xAF gives "af" and 32 bytes give 64 digits.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    return text;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // Lengths are no secret (every token has 64 digits); the bytes are.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionStore::Session SessionStore::Create(Clock::time_point now) {
    Session session{RandomToken(), RandomToken(), now, now};
    std::lock_guard lock(mutex);
    // Expired sessions go first, so that they do not push out a live one below.
    std::erase_if(sessions, [&](const auto& entry) {
        return now - entry.second.lastSeen >= settings.idle ||
               now - entry.second.started >= settings.lifetime;
    });
    // Makes room for one more: with a limit of 3 and 3 live sessions, the one idle longest goes.
    // Relies on a limit of at least 1.
    while (sessions.size() >= settings.maxSessions) {
        auto oldest = std::min_element(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
            return a.second.lastSeen < b.second.lastSeen;
        });
        sessions.erase(oldest);
    }
    // Kept without its token: the map's key is the token's digest.
    Session kept = session;
    kept.token.clear();
    sessions.emplace(Digest(session.token), kept);
    return session;
}

std::optional<SessionStore::Session> SessionStore::Find(std::string_view token, Clock::time_point now) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mutex);
    auto found = sessions.find(Digest(token));
    if (found == sessions.end()) return std::nullopt;
    Session& session = found->second;
    // Use renews the idle time but not the lifetime, which runs from the login.
    if (now - session.lastSeen >= settings.idle || now - session.started >= settings.lifetime) {
        sessions.erase(found);
        return std::nullopt;
    }
    session.lastSeen = now;
    // A copy, so the caller holds nothing inside the map once the lock is released.
    Session answer = session;
    answer.token = token;
    return answer;
}

bool SessionStore::CsrfMatches(const Session& session, std::string_view formToken) {
    return SameSecret(session.csrf, formToken);
}

void SessionStore::End(std::string_view token) {
    std::lock_guard lock(mutex);
    sessions.erase(Digest(token));
}

void LoginLimiter::Refill(Bucket& bucket, double burst, std::chrono::seconds interval,
                          Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    const double seconds = std::chrono::duration<double>(interval).count();
    // With an interval of 60 seconds, 30 seconds add half a token, and the burst caps the sum.
    if (elapsed > 0) bucket.tokens = std::min(burst, bucket.tokens + elapsed / seconds);
    // If the time passed in runs backwards, the later stamp stays and no span is credited twice.
    bucket.updated = std::max(bucket.updated, now);
}

bool LoginLimiter::TryAttempt(const ClientKey& client, Clock::time_point now,
                              std::chrono::seconds& retryAfter) {
    std::lock_guard lock(mutex);
    // Full buckets hold nothing worth keeping: dropping them bounds the map
    // by the addresses that tried lately.
    for (auto it = perAddress.begin(); it != perAddress.end();) {
        Refill(it->second, settings.perAddressBurst, settings.perAddressInterval, now);
        it = it->second.tokens >= settings.perAddressBurst ? perAddress.erase(it) : std::next(it);
    }
    if (!overall) overall = Bucket{settings.overallBurst, now};
    Refill(*overall, settings.overallBurst, settings.overallInterval, now);
    // A known address keeps its bucket; `added` tells whether this call made a new one.
    auto [mine, added] = perAddress.try_emplace(client, Bucket{settings.perAddressBurst, now});
    auto wait = [](const Bucket& bucket, std::chrono::seconds interval) {
        const double missing = 1.0 - bucket.tokens;
        // With 0.25 tokens and a 60-second interval, 0.75 is missing and the wait is 45 seconds.
        return std::chrono::seconds(
            static_cast<std::int64_t>(std::ceil(missing * static_cast<double>(interval.count()))));
    };
    if (mine->second.tokens < 1.0 || overall->tokens < 1.0) {
        // Both buckets must hold a whole token, so the longer wait counts.
        retryAfter = std::max(
            mine->second.tokens < 1.0 ? wait(mine->second, settings.perAddressInterval)
                                      : std::chrono::seconds(0),
            overall->tokens < 1.0 ? wait(*overall, settings.overallInterval) : std::chrono::seconds(0));
        retryAfter = std::max(retryAfter, std::chrono::seconds(1));
        // Refused attempts from new addresses leave no entry behind.
        if (added) perAddress.erase(mine);
        return false;
    }
    // Taken only once both buckets can pay, so a refused attempt costs neither a token.
    mine->second.tokens -= 1.0;
    overall->tokens -= 1.0;
    return true;
}

}  // namespace server::admin
