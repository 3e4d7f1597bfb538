// The --db forms; see Location.h.
#include "server/storage/Location.h"

#include <algorithm>
#include <cctype>

namespace server::storage {

namespace {

// The length test comes first because std::equal reads prefix.size() characters of text without a
// bound of its own. The casts to unsigned char are needed because std::tolower is undefined for
// negative values, which a plain char can hold for non-ASCII bytes.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Replaces the value after each `password=` (a query parameter up to '&', or
// a keyword value up to a space, quoted values whole).
std::string HideKeyword(std::string text) {
    std::size_t from = 0;
    for (;;) {
        std::size_t at = std::string::npos;
        // The keyword counts only at the start of the text or after '?', '&' or a space, so
        // "xpassword=" is passed over. Nine characters must remain: the eight of "password" and at
        // least an '='.
        for (std::size_t i = from; i + 9 <= text.size(); ++i) {
            if (StartsWithNoCase(std::string_view(text).substr(i), "password") &&
                (i == 0 || text[i - 1] == '?' || text[i - 1] == '&' || text[i - 1] == ' ')) {
                std::size_t j = i + 8;
                while (j < text.size() && text[j] == ' ') ++j;
                if (j < text.size() && text[j] == '=') {
                    at = j + 1;
                    break;
                }
            }
        }
        if (at == std::string::npos) return text;
        while (at < text.size() && text[at] == ' ') ++at;
        std::size_t end = at;
        // A backslash in a quoted value skips the character after it, so \' does not end the
        // value: password='a\'b' host=x becomes password=*** host=x. That skip can step past the
        // end when the quote is never closed, hence the std::min.
        if (end < text.size() && text[end] == '\'') {
            ++end;
            while (end < text.size() && text[end] != '\'') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
        } else {
            while (end < text.size() && text[end] != '&' && text[end] != ' ') ++end;
        }
        text.replace(at, end - at, "***");
        // The search resumes behind the three stars, so each round moves forward and the loop
        // ends.
        from = at + 3;
    }
}

}  // namespace

std::string RedactPassword(std::string_view url) {
    std::string text(url);
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::size_t authority = scheme + 3;
        const std::size_t end = text.find_first_of("/?", authority);
        // The last '@' before the path or query ends the user part, so a password that itself
        // holds '@' is hidden whole: //u:p@q@host/db becomes //u:***@host/db.
        const std::size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= authority) {
            const std::size_t colon = text.find(':', authority);
            // A colon behind the '@' belongs to the port, as in //u@host:5432, and stays.
            if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    return HideKeyword(std::move(text));
}

std::string DbLocation::Redacted() const {
    return kind == Kind::Sqlite ? file.string() : RedactPassword(url);
}

base::Result<DbLocation> ParseDbLocation(std::string_view text) {
    DbLocation location;
    if (text.empty()) return base::Error{"--db is empty"};
    // Tested before the bare "postgresql:" form, which would match these URLs too and cut off
    // their scheme; here libpq gets the text whole.
    if (StartsWithNoCase(text, "postgresql://") || StartsWithNoCase(text, "postgres://")) {
        location.kind = DbLocation::Kind::Postgres;
        location.url = std::string(text);
        return location;
    }
    if (StartsWithNoCase(text, "postgresql:")) {
        location.kind = DbLocation::Kind::Postgres;
        // Drops the 11 characters of "postgresql:", so postgresql:host=a dbname=b leaves host=a
        // dbname=b.
        location.url = std::string(text.substr(11));
        if (location.url.empty()) return base::Error{"--db postgresql: names no database"};
        return location;
    }
    if (StartsWithNoCase(text, "sqlite:")) text.remove_prefix(7);
    if (text.empty()) return base::Error{"--db sqlite: names no file"};
    // The kind is still its default, Sqlite, for both a plain path and one that had the sqlite:
    // prefix.
    location.file = std::filesystem::path(std::string(text));
    return location;
}

}  // namespace server::storage
