// The statement gateway: what the four endpoints do with the statement a
// client posts. It parses the statement itself, checks it against the
// per-table policy and runs it as a prepared statement with every literal
// bound; anything else is refused. Safe to call from many threads at once.
// OpenGateway (OpenGateway.h) opens the one of a store: SQLite
// (SqliteGateway.h) or PostgreSQL (PostgresGateway.h).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// The endpoints by their paths in base/Protocol.h.
enum class Endpoint {
    Content,        // SELECTs of cards and custom cards
    StatementPost,  // likes, dislikes, custom card updates and deletes
    CardInsert,     // a new custom card; answers its id
    Soft,           // the soft switch
};

// An answer, from the gateway up to the socket (the HTTP layer's own answers
// too).
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    bool allowPost = false;     // a 405 names the one method the endpoints take
    int retryAfterSeconds = 0;  // sent as Retry-After when above 0 (a 503 of a busy database)
    // More header fields, as they stand (the operators' dashboard: its
    // cookies, redirects and content policy).
    std::vector<std::pair<std::string, std::string>> headers;
};

// Who sent a request: an IPv4 address whole, an IPv6 address by its /64
// network (which one subscriber usually holds), as the HTTP layer counts
// clients for its own limits.
using ClientKey = std::array<unsigned char, 16>;

class Gateway {
public:
    virtual ~Gateway() = default;
    // query: the form field "query"; rownbr: the form field "rownbr" when sent.
    // Waits for the reply.
    virtual Reply Handle(Endpoint endpoint, std::string_view query,
                         std::optional<std::string_view> rownbr) = 0;

    // The same without waiting: `done` is called once with the reply, from
    // any thread (perhaps before Submit returns). This default runs Handle on
    // the caller's thread.
    using Done = std::function<void(Reply)>;
    virtual void Submit(Endpoint endpoint, std::string query, std::optional<std::string> rownbr, Done done) {
        done(Handle(endpoint, query, rownbr));
    }

    // The same for a request from `client`, for what is counted per client
    // (the new custom cards an address may store a day). This default does
    // not count.
    virtual void SubmitFrom(const ClientKey& client, Endpoint endpoint, std::string query,
                            std::optional<std::string> rownbr, Done done) {
        (void)client;
        Submit(endpoint, std::move(query), std::move(rownbr), std::move(done));
    }

    // Whether the store answers a trivial query within a short time (for a
    // load balancer's health check). `healthy` is called once, from any
    // thread; it never waits on the caller's thread for the database.
    virtual void Health(std::function<void(bool healthy)> healthy) { healthy(true); }

    // Why the store serves with less than it was given (a read database
    // that is down or behind, its reads taken by the primary); empty when
    // it serves as configured. Cheap: no database is asked.
    virtual std::string Degraded() const { return {}; }
};

}  // namespace server
