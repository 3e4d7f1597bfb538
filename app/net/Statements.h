// Every statement the app sends that is not a builder's or the content query
// template's, in one place: the whole traffic with the content server can be
// read here and in Special and ContentQuery.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/data/TamskChallenge.h"

namespace net {

// Table names of the catalogue's cards and the custom cards.
inline constexpr std::string_view kCardTable = "Quorbel";
inline constexpr std::string_view kCustomTable = "QuorbelFromUser";

// "UPDATE Quorbel SET good = good+1 WHERE id=" + id. A custom card shown in a
// game has id -1, whose like changes no row.
std::string LikeStatement(int id);
// "UPDATE Quorbel SET bad = bad+1 WHERE id=" + id.
std::string DislikeStatement(int id);
// "UPDATE Quorbel SET skipped = skipped+1 WHERE id=" + id: a card the group
// passed over without playing it.
std::string SkipStatement(int id);

// The editor's writes, each with the owner condition the server requires.
// "DELETE FROM QuorbelFromUser where id = " + id + " AND `user` = '<writer>'".
std::string DeleteCustomStatement(int id, std::string_view writerId);
// The update builder's statement setting `ison` to '1' or '0'.
std::string SwitchCustomStatement(int id, bool on, std::string_view writerId);
// The update builder's statement setting `content` to the text.
std::string EditCustomStatement(int id, std::string_view content, std::string_view writerId);
// The insert builder's statement with `user`, `language`, `content` in order.
std::string InsertCustomStatement(std::string_view writerId, std::string_view language,
                                  std::string_view content);

// Why a player reports a card, in the order the card view lists them.
enum class ReportReason { Offensive, Nonsense, WrongLanguage, Other };
inline constexpr std::array<ReportReason, 4> kReportReasons{ReportReason::Offensive, ReportReason::Nonsense,
                                                            ReportReason::WrongLanguage, ReportReason::Other};
// The reason as the server stores it: "offensive", "nonsense",
// "wrong-language", "other".
std::string_view ReasonName(ReportReason reason);

// Which row a report names: the table of the card and its id there.
struct ReportTarget {
    std::string_view table;
    int id = 0;
    friend bool operator==(const ReportTarget&, const ReportTarget&) = default;
};
// A catalogue card by its id, a custom card by the row id the session keeps
// beside it; none for the rate-us card or a custom card without its row.
std::optional<ReportTarget> ReportTargetOf(const ChallengeClass::TamskChallenge& card);
// "INSERT INTO Card_report (user, cardtable, card, reason) VALUES
// ('<writer>', '<table>', <id>, '<reason>')", the one shape the server stores.
std::string ReportStatement(std::string_view writerId, const ReportTarget& target, ReportReason reason);

// The editor's Share: "INSERT INTO Share_code (user, language) VALUES
// ('<writer>', '<language>')"; the server answers the code it made.
std::string ShareStatement(std::string_view writerId, std::string_view language);
// The cards shared under a code: "SELECT id,content FROM QuorbelFromUser
// WHERE code = '<code>'", the code as base::TypedShareCode leaves it.
std::string SharedCardsStatement(std::string_view code);

// The session's custom fetch: the writer's cards of one language.
std::string CustomFetchStatement(std::string_view writerId, std::string_view language);
// The editor's list: the writer's cards of every language.
std::string EditorListStatement(std::string_view writerId);
// The soft switch's question for this app, version and platform.
std::string SoftStatement();

// The copy of a statement that may be written to the diagnostic log: every
// occurrence of the writer id replaced by WriterTag(writerId). The id is the
// only thing that keeps a writer's cards from others, and logs travel.
std::string LoggedStatement(std::string_view statement, std::string_view writerId);
// "writer#" and eight hex digits of a hash of the id: the same id always
// gives the same tag, so log lines of one writer can be matched, while 32
// bits cannot name one of the 10^19 ids.
std::string WriterTag(std::string_view writerId);

}  // namespace net
