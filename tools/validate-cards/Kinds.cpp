// Card kinds and their shares; see Kinds.h.
#include "tools/validate-cards/Kinds.h"

#include <fstream>
#include <set>

namespace validate {

namespace {

// Reads the file that gives each card its kind, then checks the kinds against the cards and
// against the limits for each pack and round. ReadKinds turns the lines into a map from card id to
// kind; CheckKinds joins that map with the catalogue, counts the cards that match and judges the
// mix of each cell. Both append to the caller's problem list and carry on, so one run can report
// many problems. A name's position here is its Kind value, so this list and the enum must keep the
// same order.
constexpr std::array<std::string_view, kKindCount> kNames = {
    "everyone-who", "vote",         "point",     "superlative", "question-or-sip", "round-the-table",
    "race",         "rule",         "role",      "teams",       "timed",           "performance",
    "dare",         "who-has-ever", "right-now", "this-week",   "who-can",
};

constexpr int kLeastKinds = 6;     // rounds 1 to 3
constexpr int kMostShare = 30;     // per cent, any kind of rounds 1 to 3
constexpr int kMostEveryone = 25;  // per cent, everyone-who
constexpr int kLeastForms = 4;     // round 4
constexpr int kMostWhoHasEver = 60;

std::size_t Index(Kind kind) {
    return static_cast<std::size_t>(kind);
}

// Rests on the enum's order: the statement forms come last, from WhoHasEver on. An instruction
// kind added after it would be taken for a statement form.
bool IsStatementForm(Kind kind) {
    return Index(kind) >= Index(Kind::WhoHasEver);
}

}  // namespace

std::string_view KindName(Kind kind) {
    return kNames[Index(kind)];
}

std::optional<Kind> KindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kKindCount; ++i)
        if (kNames[i] == name) return static_cast<Kind>(i);
    return std::nullopt;
}

// True when both sides agree. A vote in round 2 is false == false and fits; in round 4 it is false
// == true and does not.
bool KindFitsRound(Kind kind, int round) {
    return IsStatementForm(kind) == (round == server::catalog::kMaxRound);
}

KindFile ReadKinds(const std::filesystem::path& path, const std::string& shown,
                   std::vector<server::catalog::Problem>& problems) {
    KindFile file;
    file.shown = shown;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back({shown, 0, "missing: every card needs its kind here (id<TAB>kind)"});
        return file;
    }
    file.present = true;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        // Counted before anything is skipped, so problems give the line number an editor shows.
        ++line;
        // The binary stream keeps the carriage return of Windows line endings, which would
        // otherwise end up in the kind's name and make it unknown.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos || text[0] == '#') continue;
        auto problem = [&](const std::string& message) { problems.push_back({shown, line, message}); };
        const auto tab = text.find('\t');
        if (tab == std::string::npos || text.find('\t', tab + 1) != std::string::npos) {
            problem("not \"id<TAB>kind\"");
            continue;
        }
        const std::string idText = text.substr(0, tab);
        const std::string name = text.substr(tab + 1);
        std::int64_t id = 0;
        // Ten digits at most keep stoll within range, as 9999999999 fits in 64 bits. The loop
        // below turns down signs and blanks, and the test after it turns down zero.
        bool digits = !idText.empty() && idText.size() <= 10;
        for (char c : idText) digits = digits && c >= '0' && c <= '9';
        if (digits) id = std::stoll(idText);
        if (!digits || id < 1) {
            problem("\"" + idText + "\" is not a card id");
            continue;
        }
        const auto kind = KindNamed(name);
        if (!kind) {
            std::string known;
            for (auto n : kNames) known += (known.empty() ? "" : ", ") + std::string(n);
            problem("unknown kind \"" + name + "\" (kinds: " + known + ")");
            continue;
        }
        if (auto [it, added] = file.byId.emplace(id, KindLine{*kind, line}); !added)
            problem("card " + idText + " has a kind already (line " + std::to_string(it->second.line) +
                    "): one kind a card");
    }
    return file;
}

// Goes from cards to kinds, then from kinds back to cards, then over the shares. Pack and round
// index the cells without a check, so each card's pack must lie in 0 to kMaxPack and its round in
// 1 to kMaxRound.
server::catalog::Cells<KindCounts> CheckKinds(const server::catalog::File& file, const KindFile& kinds,
                                              std::vector<server::catalog::Problem>& problems) {
    server::catalog::Cells<KindCounts> cells{};
    const std::string cardsFile = file.path.string();
    std::set<std::int64_t> ids;
    for (const auto& card : file.cards) {
        // Taken before the skips below, so a card whose kind does not fit its round is not also
        // reported as missing from the catalogue.
        ids.insert(card.id);
        const auto it = kinds.byId.find(card.id);
        if (it == kinds.byId.end()) {
            // A missing file is reported once, not for each card.
            if (kinds.present)
                problems.push_back({cardsFile, card.line,
                                    "card " + std::to_string(card.id) + " has no kind in " + kinds.shown});
            continue;
        }
        const Kind kind = it->second.kind;
        if (!KindFitsRound(kind, card.round)) {
            problems.push_back(
                {kinds.shown, it->second.line,
                 "card " + std::to_string(card.id) + " is of round " + std::to_string(card.round) +
                     ", where " + std::string(KindName(kind)) + " is no kind" +
                     (card.round == server::catalog::kMaxRound
                          ? " (round 4: who-has-ever, right-now, this-week, who-can)"
                          : " (who-has-ever, right-now, this-week and who-can are round 4's)")});
            // Left out of the counts, so a misplaced kind does not help a cell reach its least
            // number of kinds.
            continue;
        }
        ++cells[static_cast<std::size_t>(card.pack)][static_cast<std::size_t>(card.round - 1)][Index(kind)];
    }
    for (const auto& [id, line] : kinds.byId)
        if (!ids.count(id))
            problems.push_back(
                {kinds.shown, line.line, "no card " + std::to_string(id) + " in " + cardsFile});

    for (int pack = 0; pack <= server::catalog::kMaxPack; ++pack) {
        for (int round = 1; round <= server::catalog::kMaxRound; ++round) {
            const KindCounts& counts =
                cells[static_cast<std::size_t>(pack)][static_cast<std::size_t>(round - 1)];
            int total = 0, used = 0;
            for (int n : counts) {
                total += n;
                // The comparison adds 1 for each kind that has at least one card.
                used += n > 0;
            }
            if (total == 0) continue;  // the coverage check names an empty cell
            const std::string where =
                "pack " + std::to_string(pack) + ", round " + std::to_string(round) + ": ";
            auto problem = [&](const std::string& message) {
                problems.push_back({kinds.shown, 0, where + message});
            };
            auto atMost = [&](Kind kind, int percent) {
                const int n = counts[Index(kind)];
                // Multiplying instead of dividing keeps the limit exact. 7 of 23 cards against 30
                // % is 700 > 690 and fails, though the message rounds the share down to 30 %.
                if (n * 100 > percent * total)
                    problem(std::string(KindName(kind)) + " is " + std::to_string(n) + " of " +
                            std::to_string(total) + " cards (" + std::to_string(n * 100 / total) +
                            " %), at most " + std::to_string(percent) + " %");
            };
            // The last round has limits of its own: only who-has-ever is capped there, and the
            // continue passes over the limits for instructions.
            if (round == server::catalog::kMaxRound) {
                if (used < kLeastForms)
                    problem(std::to_string(used) + " statement forms, at least " +
                            std::to_string(kLeastForms) + " needed");
                atMost(Kind::WhoHasEver, kMostWhoHasEver);
                continue;
            }
            if (used < kLeastKinds)
                problem(std::to_string(used) + " kinds, at least " + std::to_string(kLeastKinds) + " needed");
            for (std::size_t k = 0; k < kKindCount; ++k) {
                const Kind kind = static_cast<Kind>(k);
                if (IsStatementForm(kind)) continue;
                // In a cell of 20 cards, 5 everyone-who cards pass and 6 fail, while 6 of another
                // kind still pass.
                atMost(kind, kind == Kind::EveryoneWho ? kMostEveryone : kMostShare);
            }
        }
    }
    return cells;
}

}  // namespace validate
