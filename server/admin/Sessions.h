// The dashboard's logins: sessions named by a random 256-bit token that the
// browser holds in a cookie, each with its own CSRF token for the forms, and
// the limits on login attempts. Time is given by the caller, so that tests
// can move it. Safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/gateway/Gateway.h"

namespace server::admin {

using Clock = std::chrono::steady_clock;

// 32 random bytes from the system's generator, as 64 hexadecimal digits.
std::string RandomToken();

// Whether a and b are the same, in a time that does not depend on where
// they first differ.
bool SameSecret(std::string_view a, std::string_view b);

struct SessionSettings {
    std::chrono::seconds idle{30 * 60};        // ends without a request this long
    std::chrono::seconds lifetime{12 * 3600};  // ends this long after the login, whatever happens
    std::size_t maxSessions = 32;              // beyond it, a login ends the oldest
};

class SessionStore {
public:
    explicit SessionStore(SessionSettings settings = {}) : settings(settings) {}

    struct Session {
        std::string token;  // the cookie's value
        std::string csrf;   // what every form of the session carries
        Clock::time_point started;
        Clock::time_point lastSeen;
    };
    // A new session, after a login.
    Session Create(Clock::time_point now);
    // The live session of a cookie's token; renews its idle time.
    std::optional<Session> Find(std::string_view token, Clock::time_point now);
    // Whether the form's token is the session's own.
    static bool CsrfMatches(const Session& session, std::string_view formToken);
    void End(std::string_view token);

    const SessionSettings& Settings() const { return settings; }

private:
    SessionSettings settings;
    std::mutex mutex;
    // By the SHA-256 of the token, so that looking one up compares no
    // secret byte by byte.
    std::map<std::string, Session> sessions;
};

struct LoginLimitSettings {
    // One address: this many attempts at once, then one more each interval.
    double perAddressBurst = 5;
    std::chrono::seconds perAddressInterval{60};
    // All addresses together (a guesser with many addresses).
    double overallBurst = 30;
    std::chrono::seconds overallInterval{6};
};

// Token buckets of login attempts, per address and overall.
class LoginLimiter {
public:
    explicit LoginLimiter(LoginLimitSettings settings = {}) : settings(settings) {}
    // Takes one attempt; false, taking nothing, when the address or everyone
    // has none left. `retryAfter` then says when one is back.
    bool TryAttempt(const ClientKey& client, Clock::time_point now, std::chrono::seconds& retryAfter);

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    static void Refill(Bucket& bucket, double burst, std::chrono::seconds interval, Clock::time_point now);
    LoginLimitSettings settings;
    std::mutex mutex;
    std::map<ClientKey, Bucket> perAddress;
    std::optional<Bucket> overall;
};

}  // namespace server::admin
