// Log-safe statements; see Redact.h.
#include "server/gateway/Redact.h"

#include <algorithm>
#include <cassert>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "base/Text.h"
#include "server/sql/Lexer.h"

namespace server {

namespace {

constexpr std::size_t kMaxLogged = 300;
// A run of this many digits (or more) may be a writer id.
constexpr std::size_t kMinSecretDigits = 7;
constexpr std::size_t kMinSecretHexDigits = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Redactor::Redactor() {
    const int ok = RAND_bytes(key.data(), static_cast<int>(key.size()));
    assert(ok == 1 && "the system random source is needed for the log key");
    (void)ok;
}

std::string Redactor::Tag(std::string_view secret) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    for (unsigned int i = 0; i < 4 && i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

namespace {

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsWordChar(char c) {
    return IsAlnum(c) || c == '_';
}

bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What may stand between the parts of one number written with gaps.
bool IsNumberGap(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == '.' || c == ':';
}

// The digits a word carries when it is a number: decimal digits, 0x and hex
// digits, or hex digits holding at least one decimal digit. Empty otherwise.
std::string_view NumberDigits(std::string_view word, bool& hex) {
    hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (hex) word.remove_prefix(2);
    bool digit = false;
    for (char c : word) {
        if (!IsHex(c)) return {};
        digit = digit || IsDigit(c);
    }
    return digit ? word : std::string_view();
}

// The names of the schema, which are left readable in backquotes.
bool IsSchemaName(std::string_view name) {
    static constexpr std::string_view names[] = {
        "Quorbel",      "QuorbelFromUser",
        "Soft_manager", "question",
        "gender",       "age",
        "id",           "round",
        "minplayer",    "mode",
        "soft",         "language",
        "good",         "bad",
        "user",         "content",
        "ison",         "app",
        "version",      "platform",
        "skipped",      "Share_code",
        "code",
    };
    for (std::string_view known : names)
        if (base::EqualsIgnoringCase(known, name)) return true;
    return false;
}

// SQL's words, which say what was tried; any other bare word in a refused
// statement may be a card's text or a writer id that lost its quotes.
bool IsSqlWord(std::string_view word) {
    static constexpr std::string_view words[] = {
        "SELECT",
        "FROM",
        "WHERE",
        "AND",
        "OR",
        "NOT",
        "ORDER",
        "BY",
        "ASC",
        "DESC",
        "LIMIT",
        "OFFSET",
        "INSERT",
        "INTO",
        "VALUES",
        "UPDATE",
        "SET",
        "DELETE",
        "EXISTS",
        "RANDOM",
        "NULL",
        "IS",
        "IN",
        "LIKE",
        "GLOB",
        "BETWEEN",
        "UNION",
        "ALL",
        "DISTINCT",
        "JOIN",
        "ON",
        "AS",
        "CASE",
        "WHEN",
        "THEN",
        "ELSE",
        "END",
        "CAST",
        "COLLATE",
        "RETURNING",
        "DROP",
        "TABLE",
        "CREATE",
        "ALTER",
        "ATTACH",
        "DETACH",
        "PRAGMA",
        "WITH",
        "RECURSIVE",
        "GROUP",
        "HAVING",
        "INDEX",
        "REPLACE",
        "TRUE",
        "FALSE",
        "NULLS",
        "FIRST",
        "LAST",
        "COUNT",
        "SUM",
        "MAX",
        "MIN",
        "LENGTH",
        "LOWER",
        "UPPER",
        "SUBSTR",
        "CHAR",
        "HEX",
        "PG_SLEEP",
        "SET_CONFIG",
        "SQLITE_MASTER",
        "ESCAPE",
        "TEXT",
        "INTEGER",
        "BLOB",
        "VACUUM",
        "BEGIN",
        "COMMIT",
        "ROLLBACK",
    };
    for (std::string_view known : words)
        if (base::EqualsIgnoringCase(known, word)) return true;
    return false;
}

}  // namespace

std::string Redactor::Statement(std::string_view s) const {
    // A statement that cannot be read has no trustworthy quoting: an
    // apostrophe left undoubled, double quotes, a backquote never closed.
    // Everything from its first quote on is one hash.
    const std::size_t cut =
        sql::Lex(s).error.empty() ? s.size() : std::min(s.size(), s.find_first_of("'\"`"));
    std::string out;
    std::size_t i = 0;
    while (i < cut && out.size() < kMaxLogged) {
        const char c = s[i];
        if (c == '\'') {
            const sql::TextLiteral literal = sql::ScanTextLiteral(s, i);
            out += '\'';
            out += Tag(literal.value);
            if (literal.closed) out += '\'';
            i = literal.end;
        } else if (c == '`') {
            const std::size_t close = s.find('`', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
            const std::string_view name =
                s.substr(i + 1, (close == std::string_view::npos ? end : close) - i - 1);
            out += '`';
            out += IsSchemaName(name) ? std::string(name) : Tag(name);
            if (close != std::string_view::npos) out += '`';
            i = end;
        } else if (IsWordChar(c)) {
            // A word, or a number that may go on past gaps: 123 4567, 0x75bcd15.
            std::size_t j = i;
            while (j < cut && IsWordChar(s[j])) ++j;
            const std::string_view word = s.substr(i, j - i);
            bool hex = false;
            std::string digits(NumberDigits(word, hex));
            if (digits.empty()) {
                // Digits glued to letters (zebra8675309) are no number, and no SQL either.
                if (IsSqlWord(word) || IsSchemaName(word))
                    out.append(word);
                else
                    out += Tag(word);
                i = j;
                continue;
            }
            std::size_t end = j;
            while (!digits.empty()) {
                std::size_t k = end;
                while (k < cut && IsNumberGap(s[k])) ++k;
                if (k == end || k == cut || !IsAlnum(s[k])) break;
                std::size_t m = k;
                while (m < cut && IsAlnum(s[m])) ++m;
                bool moreHex = false;
                const std::string_view more = NumberDigits(s.substr(k, m - k), moreHex);
                if (more.empty()) break;
                digits += more;
                end = m;
            }
            // 0x plus five hex digits is already a number of seven decimal digits.
            if (digits.size() >= (hex ? kMinSecretHexDigits : kMinSecretDigits))
                out += Tag(digits);
            else
                out.append(s.substr(i, end - i));
            i = end;
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += (u < 0x20 || u == 0x7F) ? ' ' : c;
            ++i;
        }
    }
    if (cut < s.size() && out.size() < kMaxLogged) {
        out += Tag(s.substr(cut));
        i = s.size();
    }
    if (i < s.size()) out += "...";
    return out;
}

}  // namespace server
