// What the operator reads of a database, on either store: the catalogue's
// cards per language, pack and round and what each setting of a game gets of
// them, the cards players like, dislike and report, the soft switches; and
// what the operator changes: a card hidden or shown, a card's reports
// dismissed, a soft switch. `contentserver stats` and `moderation` print
// these; the operators' dashboard shows them as pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "server/catalog/Coverage.h"
#include "server/storage/Database.h"

namespace server::catalog {

// Cards of one language and pack, per content round ([round - 1]).
struct PackCount {
    std::string language;
    std::int64_t pack = 0;
    std::array<std::int64_t, kMaxRound> rounds{};
    std::int64_t total = 0;
};
base::Result<std::vector<PackCount>> CountCards(storage::Database& db);

// What a game gets of one language, pack and round, against the least it needs.
struct CoverageRow {
    std::string language;
    std::int64_t pack = 0;
    int round = 0;
    Coverage have;
    Coverage least;
    bool Short() const;  // some setting has fewer than it needs
};
base::Result<std::vector<CoverageRow>> GameCoverage(storage::Database& db);

struct RankedCard {
    std::int64_t id = 0;
    std::int64_t good = 0;
    std::int64_t bad = 0;
    std::int64_t skipped = 0;
    std::string language;
    std::string text;
};
enum class Ranking { MostLiked, MostDisliked, MostSkipped };
// Catalogue cards with at least one like (dislike, skip), most first.
base::Result<std::vector<RankedCard>> RankCards(storage::Database& db, Ranking ranking, std::int64_t top);

// The card tables an operator moderates, as a report row names them.
enum class CardTable { Catalogue, Custom };
const char* TableName(CardTable table);  // "Quorbel", "QuorbelFromUser"
const char* TableWhat(CardTable table);  // "catalogue card", "custom card"
bool TableNamed(std::string_view name, CardTable& table);

struct ReportedCard {
    CardTable table = CardTable::Catalogue;
    std::int64_t id = 0;
    std::int64_t reports = 0;
    bool present = false;  // false: the card was removed since
    bool hidden = false;
    std::string language;
    std::string text;
    std::vector<std::pair<std::string, std::int64_t>> reasons;  // most first
};
enum class Reports {
    All,   // every report ever made
    Open,  // those no operator has dismissed: the queue
};
base::Result<std::vector<ReportedCard>> ReportedCards(storage::Database& db, Reports which, std::int64_t top);

struct SoftSwitch {
    std::string app;
    std::string version;
    std::int64_t platform = 0;
    bool on = false;
};
base::Result<std::vector<SoftSwitch>> SoftSwitches(storage::Database& db);
base::Result<void> SetSoftSwitch(storage::Database& db, const SoftSwitch& soft);

// Takes a card out of every answer, or puts it back, in the transaction that
// raises the catalogue's generation, so every running server drops what it
// cached. Answers false, changing nothing, when there is no such card.
base::Result<bool> SetHidden(storage::Database& db, CardTable table, std::int64_t id, bool hide);

// Closes a card's open reports without changing the card: the queue shows it
// again when a report comes after. Answers how many reports were closed.
base::Result<std::int64_t> DismissReports(storage::Database& db, CardTable table, std::int64_t id);

// The codes writers share their cards under, by language and code, each with
// the cards it answers now (switched on and shown). The writer id is never
// part of it: it is what guards a writer's cards.
struct SharedCode {
    std::string code;
    std::string language;
    bool blocked = false;
    std::int64_t cards = 0;
};
base::Result<std::vector<SharedCode>> SharedCodes(storage::Database& db);

// Blocks a code (its cards leave every answer, and a new code of the same
// writer and language stays blocked) or lifts the block. Answers false,
// changing nothing, when there is no such code. Shared cards are read
// afresh at every request, so a running server answers it at once.
base::Result<bool> SetCodeBlocked(storage::Database& db, std::string_view code, bool block);

}  // namespace server::catalog
