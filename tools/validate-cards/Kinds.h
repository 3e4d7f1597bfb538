// The kinds of card, and how they share each pack and content round. Each
// catalogue file has a side file beside it, <Language>.kinds.tsv, one line
// per card:
//
//   id<TAB>kind
//
// '#' comments and blank lines are left out. The catalogue and the format
// the server imports stay as they are; the kinds are for the writers and
// this check.
//
// Content rounds 1 to 3 hold instructions of thirteen kinds; content round 4
// holds statements the group marks, in four forms. No kind may crowd out the
// others: a cell of rounds 1 to 3 mixes at least six kinds, none above 30 %
// of the cell and "everyone who ..." at most 25 %; a round 4 cell uses at
// least four forms, "who has ever ...?" at most 60 %.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"
#include "server/catalog/Coverage.h"

namespace validate {

enum class Kind {
    // Content rounds 1 to 3.
    EveryoneWho,    // "Everyone who has ever ... drinks."
    Vote,           // the group votes on who
    Point,          // on three, everyone points at someone
    Superlative,    // "The tallest / last to ... "
    QuestionOrSip,  // answer the question, or pay the stake
    RoundTheTable,  // a game going round the table
    Race,           // a race or a reflex game
    Rule,           // a rule until the end of the round
    Role,           // a role that lasts: a question master, a buddy
    Teams,          // teams of two
    Timed,          // a timed challenge
    Performance,    // an impression, a song, a mime
    Dare,           // a safe dare
    // Content round 4: the forms of a markable statement.
    WhoHasEver,  // "Who has ever ...?"
    RightNow,    // what is true at the table right now
    ThisWeek,    // this week or this year
    WhoCan,      // "Who can ... (show us)?"
};
inline constexpr std::size_t kKindCount = 17;

// The name the kinds file uses ("everyone-who").
std::string_view KindName(Kind kind);
std::optional<Kind> KindNamed(std::string_view name);
// Instructions for rounds 1 to 3, statement forms for round 4.
bool KindFitsRound(Kind kind, int round);

// Cards of each kind in one cell, by Kind.
using KindCounts = std::array<int, kKindCount>;

struct KindLine {
    Kind kind;
    int line = 0;
};
struct KindFile {
    std::string shown;  // the file as problems name it
    bool present = false;
    std::map<std::int64_t, KindLine> byId;
};

// Reads a kinds file; bad lines, unknown kinds and ids named twice are
// appended to problems.
KindFile ReadKinds(const std::filesystem::path& path, const std::string& shown,
                   std::vector<server::catalog::Problem>& problems);

// Every card has one kind that fits its round, every id of the kinds file is
// a card of the file, and each cell's shares keep to the limits above. The
// cells' counts are returned for the report.
server::catalog::Cells<KindCounts> CheckKinds(const server::catalog::File& file, const KindFile& kinds,
                                              std::vector<server::catalog::Problem>& problems);

}  // namespace validate
