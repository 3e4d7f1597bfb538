// The fixed statements of the app's traffic with the content server.
#include "app/net/Statements.h"

#include <cstdint>
#include <cstdio>

#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "app/net/Special.h"

namespace net {

// Composes statement text and the copies of it meant for the log; nothing here sends anything. The
// editor's writes go through Special's builders, and its updates and deletes then get the owner
// condition appended. The like and dislike counters take only an integer id and carry no owner
// condition. LoggedStatement uses WriterTag to replace the writer id before a statement is logged.
std::string LikeStatement(int id) {
    return "UPDATE Quorbel SET good = good+1 WHERE id=" + std::to_string(id);
}

std::string DislikeStatement(int id) {
    return "UPDATE Quorbel SET bad = bad+1 WHERE id=" + std::to_string(id);
}

std::string SkipStatement(int id) {
    return "UPDATE Quorbel SET skipped = skipped+1 WHERE id=" + std::to_string(id);
}

std::string DeleteCustomStatement(int id, std::string_view writerId) {
    // The text must end inside its WHERE clause, without a semicolon, because WithOwner appends to
    // it. Id 17 and writer 42 give "DELETE FROM QuorbelFromUser where id = 17 AND `user` = '42'".
    return Special::WithOwner("DELETE FROM QuorbelFromUser where id = " + std::to_string(id), writerId);
}

std::string SwitchCustomStatement(int id, bool on, std::string_view writerId) {
    return Special::WithOwner(Special::CreateUpdateString(kCustomTable, {{"ison", on ? "1" : "0"}}, id),
                              writerId);
}

std::string EditCustomStatement(int id, std::string_view content, std::string_view writerId) {
    // The content may hold quotes; the builder turns It's into 'It''s', so the text cannot end its
    // literal early.
    return Special::WithOwner(
        Special::CreateUpdateString(kCustomTable, {{"content", std::string(content)}}, id), writerId);
}

std::string InsertCustomStatement(std::string_view writerId, std::string_view language,
                                  std::string_view content) {
    // An insert has no WHERE clause to extend, so the owner is stored as the `user` value, which
    // later owner conditions compare against.
    return Special::CreateInsertString(kCustomTable, {{"user", std::string(writerId)},
                                                      {"language", std::string(language)},
                                                      {"content", std::string(content)}});
}

std::string_view ReasonName(ReportReason reason) {
    switch (reason) {
        case ReportReason::Offensive:
            return "offensive";
        case ReportReason::Nonsense:
            return "nonsense";
        case ReportReason::WrongLanguage:
            return "wrong-language";
        case ReportReason::Other:
            return "other";
    }
    return "other";
}

std::optional<ReportTarget> ReportTargetOf(const ChallengeClass::TamskChallenge& card) {
    switch (KindOf(card.mode)) {
        case CardKind::RateUs:
            return std::nullopt;
        case CardKind::Custom:
        case CardKind::Shared:
            if (card.customRow <= 0) return std::nullopt;
            return ReportTarget{kCustomTable, card.customRow};
        case CardKind::Pack:
            if (card.id <= 0) return std::nullopt;
            return ReportTarget{kCardTable, card.id};
    }
    return std::nullopt;
}

// Every value is the app's own (the device's digits, a table name, a number,
// a reason of the list): nothing typed reaches the statement.
std::string ReportStatement(std::string_view writerId, const ReportTarget& target, ReportReason reason) {
    std::string s = "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('";
    s += writerId;
    s += "', '";
    s += target.table;
    s += "', ";
    s += std::to_string(target.id);
    s += ", '";
    s += ReasonName(reason);
    s += "')";
    return s;
}

std::string ShareStatement(std::string_view writerId, std::string_view language) {
    std::string s = "INSERT INTO Share_code (user, language) VALUES ('";
    s += writerId;
    s += "', '";
    s += language;
    s += "')";
    return s;
}

// A code the game checked holds only characters of its alphabet; a quote
// is doubled all the same, so that no text can end the literal.
std::string SharedCardsStatement(std::string_view code) {
    std::string s = "SELECT id,content FROM QuorbelFromUser WHERE code = '";
    for (char c : code) s += c == '\'' ? std::string("''") : std::string(1, c);
    s += "'";
    return s;
}

// The writer id is digits made by the device and the language one of the
// localisation service's names: both are the app's own, never typed text.
std::string CustomFetchStatement(std::string_view writerId, std::string_view language) {
    std::string s = "SELECT id,content,ison FROM QuorbelFromUser WHERE user='";
    s += writerId;
    s += "'AND language = '";
    s += language;
    s += "'";
    return s;
}

std::string EditorListStatement(std::string_view writerId) {
    std::string s = "SELECT * FROM QuorbelFromUser WHERE user='";
    s += writerId;
    s += "'";
    return s;
}

std::string SoftStatement() {
    std::string s = "Select soft from Soft_manager where app = '";
    s += GameData::AppName;
    s += "' AND version = '";
    s += GameData::AppVersion;
    s += "' AND platform = ";
    s += "1";
    return s;
}

std::string WriterTag(std::string_view writerId) {
    // FNV-1a, 64 bits, folded to 32: stable across builds and platforms,
    // unlike std::hash.
    std::uint64_t hash = 14695981039346656037ull;
    // Reading bytes as unsigned keeps values above 127 from being sign-extended, which would make
    // the tag depend on the platform's char.
    for (unsigned char c : writerId) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The upper half is mixed into the lower, so all 64 bits influence the tag.
    const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", folded);
    return std::string("writer#") + tag;
}

std::string LoggedStatement(std::string_view statement, std::string_view writerId) {
    std::string out(statement);
    // An empty id would match at every search position, and the loop below would insert tags
    // without end.
    if (writerId.empty()) return out;
    const std::string tag = WriterTag(writerId);
    // The search resumes behind the inserted tag, so a short id that happens to occur in the tag's
    // own digits is not replaced again.
    for (size_t at = out.find(writerId); at != std::string::npos; at = out.find(writerId, at + tag.size()))
        out.replace(at, writerId.size(), tag);
    return out;
}

}  // namespace net
