// What both stores' gateways do the same on the way in and out: the checks of
// a posted statement before it reaches a store (rownbr, parse, the endpoint's
// policy), the refusal and its log line with the statement redacted, the cap
// on an answer's bytes, the log sink, and the catalogue cache's answers. Each
// store keeps its own threads, transactions and error mapping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/gateway/CatalogCache.h"
#include "server/gateway/Gateway.h"
#include "server/gateway/Policy.h"
#include "server/gateway/Redact.h"
#include "server/gateway/RowJson.h"

namespace server {

struct GatewayOptions;

namespace gateway {

Reply Text(int status, std::string body);
Reply Json(std::string body);
// The store cannot take the statement now; the client is asked to come back soon.
Reply Busy();
// The store cannot be used now (a full disk, its file or server gone); the
// client is asked to come back after retryAfterSeconds.
Reply Unavailable(int retryAfterSeconds);

// A report that changed nothing (CompiledStatement::Answer::Reported).
Reply NotReported(const CompiledStatement& compiled);

// Gateway::Handle for a gateway that answers through Submit: waits for `done`.
Reply WaitForReply(Gateway& gateway, Endpoint endpoint, std::string_view query,
                   std::optional<std::string_view> rownbr);

class Front;

// Whether the reads (or the writes) of a store are failing for a cause that
// may pass: a full disk, a lock held elsewhere, the file or the database
// server gone. The log says so when they start failing and when they work
// again, however many requests fail in between; they work again once they
// succeed after `quietMs` without a failure, so requests that fail and
// succeed by turns do not make a line each. Safe from any thread; Working
// costs one atomic load while nothing fails.
class FailureState {
public:
    FailureState(const Front& front, std::string_view what, int quietMs)
        : front(front), what(what), quiet(std::chrono::milliseconds(quietMs)) {}
    void Failing(const std::string& cause);
    void Working() {
        if (failing.load(std::memory_order_relaxed)) Recovered();
    }

private:
    void Recovered();
    const Front& front;
    const std::string_view what;  // "reads", "writes"
    const std::chrono::steady_clock::duration quiet;
    std::atomic<bool> failing{false};
    std::mutex mutex;
    std::chrono::steady_clock::time_point lastFailure;
};

// The cap on custom cards in all (GatewayOptions::maxCustomRows), kept by
// a store's one writer thread. Counting the rows for every insert would cost
// a scan of the table each: the writer counts them now and then (a statement
// of its own) and adds what its own inserts and deletes change in between,
// so rows written another way (another instance on PostgreSQL) are seen at
// the next count. Reaching the cap is said in the log once; again only after
// the rows fell a hundredth of the cap below it.
class CustomRowCap {
public:
    CustomRowCap(const Front& front, std::int64_t cap) : front(front), cap(cap) {}

    bool On() const { return cap > 0; }
    // Whether the rows are to be counted before this group's inserts.
    bool CountDue() const;
    void Counted(std::int64_t rows);
    // Before each group of writes.
    void BeginGroup() { admitted = 0; }
    // Whether one more insert of the group fits; when not, it is answered Full().
    bool Admit();
    Reply Full() const;
    // A write of the group as it was answered, once the group is done.
    void Written(const CompiledStatement& compiled, const Reply& reply);

private:
    const Front& front;
    const std::int64_t cap;
    std::int64_t rows = 0;
    std::int64_t admitted = 0;
    bool counted = false;
    bool reached = false;
    std::chrono::steady_clock::time_point countedAt;
};

class Front {
public:
    // `options` must outlive the front (it is the gateway's own member).
    Front(const GatewayOptions& options, Dialect dialect) : options(options), dialect(dialect) {}

    // One line to the options' log, or to standard error when it has none.
    void Log(const std::string& line) const;

    // The limits a statement of `endpoint` compiles under; a refusal when
    // rownbr is not a whole number from 1 to 100.
    std::optional<Reply> Limits(Endpoint endpoint, std::string_view query,
                                const std::optional<std::string>& rownbr, CompileLimits& limits) const;
    // Parses `query` and checks it against the endpoint's policy into
    // `compiled`; a refusal when either fails.
    std::optional<Reply> Check(Endpoint endpoint, std::string_view query, const CompileLimits& limits,
                               CompiledStatement& compiled) const;
    // Answered 400, with a log line holding the statement redacted.
    Reply Refuse(Endpoint endpoint, std::string_view query, const std::string& reason) const;

    // The rows an answer may hold are capped, and so are their bytes: a
    // thousand rows of escaped text would otherwise build answers of many
    // megabytes for each of many clients at once.
    Reply TooLarge(const CompiledStatement& compiled) const;
    Reply Capped(Reply reply, const CompiledStatement& compiled) const;

    // A rows answer, "[row,row,...]", built one row at a time. Add is false
    // once the body reaches the cap: the answer is then TooLarge.
    class RowsBody {
    public:
        explicit RowsBody(std::size_t maxBytes) : maxBytes(maxBytes) { body.reserve(4096); }
        template <typename Row>
        bool Add(const Row& row, const CompiledStatement& compiled) {
            if (body.size() > 1) body += ',';
            AppendJsonRow(body, row, compiled);
            return body.size() < maxBytes;
        }
        Reply Finish() {
            body += ']';
            return Json(std::move(body));
        }

    private:
        std::string body = "[";
        std::size_t maxBytes;
    };
    RowsBody Rows() const;

    // The answer from a catalogue cache entry.
    Reply FromEntry(const CatalogCache::Entry& entry, const CompiledStatement& compiled) const;

    // A catalogue cache entry being filled at one generation. Add is false
    // once the entry is too large for the cache: the statement then runs as
    // it is.
    class EntryFill {
    public:
        EntryFill(const CatalogCache& cache, const std::string& key, std::int64_t generation)
            : maxBytes(cache.MaxEntryBytes()), entry(std::make_shared<CatalogCache::Entry>()) {
            entry->generation = generation;
            entry->bytes = key.size();
        }
        template <typename Row>
        bool Add(const Row& row, const CompiledStatement& compiled) {
            std::string text;
            AppendJsonRow(text, row, compiled);
            entry->bytes += text.size() + sizeof text;
            entry->rows.push_back(std::move(text));
            return entry->bytes <= maxBytes;
        }

    private:
        friend class Front;
        std::size_t maxBytes;
        std::shared_ptr<CatalogCache::Entry> entry;
    };
    // Keeps a filled entry in `cache` under `key` and answers from it.
    Reply Keep(CatalogCache& cache, const std::string& key, EntryFill fill,
               const CompiledStatement& compiled) const;

private:
    const GatewayOptions& options;
    const Dialect dialect;
    Redactor redactor;
};

}  // namespace gateway
}  // namespace server
