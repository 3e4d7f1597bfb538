// Reading and checking catalogue files; see Catalog.h.
#include "server/catalog/Catalog.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "base/Text.h"

namespace server::catalog {

// Turns catalogue files into checked cards plus a list of problems. ReadCatalogFile cuts the text
// into lines and hands each data row to ReadRow, which stops at the row's first fault; a bad row
// adds one problem and reading goes on with the next. CheckUniqueIds works afterwards on the files
// already read, because an id can clash between two of them. Good cards are returned beside the
// problems, so a caller must look at the problem list before using them.
std::string Problem::Text() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

namespace {

// Empty fields are kept: "a\t\tb" gives three fields and an empty line gives one, so a missing or
// extra tab shows up in ReadRow's count. The views point into the line and must not outlive its
// text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Digits only, so a sign or a space fails, while leading zeros pass ("007" is 7). Twelve digits
// always fit in 64 bits, so an oversized id fails the range test rather than overflowing. A number
// out of range is still written to out; use it only after true.
bool ParseInt(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// Counts the bytes that do not continue a character (those not of the form 10xxxxxx), so "é", two
// bytes, counts once. The count is right only for valid UTF-8, which ReadCatalogFile checks before
// a row gets here.
std::size_t CodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool IsBlank(std::string_view text) {  // nothing but spaces and tabs
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// ASCII ranges are spelled out so that the locale has no say. A dot is not allowed, which also
// rules out a stem such as "English.kinds".
bool ValidLanguageName(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

// Checks one data row; on success fills card.
bool ReadRow(std::string_view row, Card& card, std::string& why) {
    // The card is filled field by field, so after a failure it holds a mix of new values and
    // defaults and must be dropped, as ReadCatalogFile does.
    const std::vector<std::string_view> f = SplitTabs(row);
    if (f.size() != 8) {
        why = "expected 8 tab-separated fields, found " + std::to_string(f.size());
        return false;
    }
    std::int64_t v = 0;
    if (!ParseInt(f[0], 1, 2147483647, v)) {
        why = "id must be a whole number from 1 to 2147483647";
        return false;
    }
    card.id = v;
    if (!ParseInt(f[1], 0, kMaxPack, v)) {
        why =
            "unknown pack '" + std::string(f[1].substr(0, 12)) + "' (0 to " + std::to_string(kMaxPack) + ")";
        return false;
    }
    card.pack = static_cast<int>(v);
    if (!ParseInt(f[2], 1, kMaxRound, v)) {
        why = "unknown round '" + std::string(f[2].substr(0, 12)) + "' (1 to " + std::to_string(kMaxRound) +
              ")";
        return false;
    }
    card.round = static_cast<int>(v);
    if (f[3] != "T" && f[3] != "A" && f[3] != "B") {
        why = "unknown age code '" + std::string(f[3].substr(0, 12)) + "' (T, A or B)";
        return false;
    }
    card.age = f[3];
    if (f[4] != "B" && f[4] != "M" && f[4] != "W") {
        why = "unknown gender code '" + std::string(f[4].substr(0, 12)) + "' (B, M or W)";
        return false;
    }
    card.gender = f[4];
    if (f[5] != "0" && f[5] != "1") {
        why = "unknown soft flag '" + std::string(f[5].substr(0, 12)) + "' (1 or 0)";
        return false;
    }
    card.soft = f[5] == "1";
    if (!ParseInt(f[6], 2, 20, v)) {
        why = "minplayer must be a whole number from 2 to 20";
        return false;
    }
    card.minplayer = static_cast<int>(v);
    // Trimmed before the checks below, so outer spaces do not count towards the length and a
    // statement of spaces alone is empty.
    std::string_view statement = f[7];
    while (!statement.empty() && statement.front() == ' ') statement.remove_prefix(1);
    while (!statement.empty() && statement.back() == ' ') statement.remove_suffix(1);
    if (statement.empty()) {
        why = "the statement is empty";
        return false;
    }
    for (char c : statement) {
        // The cast matters where char is signed: bytes from 0x80 up, found in every non-ASCII
        // character, would be negative there and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            why = "the statement holds a control character";
            return false;
        }
    }
    // The limit is in characters, not bytes: 240 times "é" takes 480 bytes and passes.
    if (CodePoints(statement) > kMaxStatementChars) {
        why = "the statement is longer than " + std::to_string(kMaxStatementChars) + " characters";
        return false;
    }
    card.statement = statement;
    return true;
}

}  // namespace

bool IsCatalogueFile(const std::filesystem::path& path) {
    return path.extension() == ".tsv" && path.stem().extension().empty() &&
           ValidLanguageName(path.stem().string());
}

std::vector<std::filesystem::path> CatalogueFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    // With an error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && IsCatalogueFile(entry.path())) paths.push_back(entry.path());
    // A directory is listed in no particular order; sorting gives the same order on each run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

File ReadCatalogFile(const std::filesystem::path& path, std::vector<Problem>& problems) {
    File file;
    file.path = path;
    file.language = path.stem().string();
    const std::string name = path.string();
    auto problem = [&](int line, std::string message) {
        problems.push_back(Problem{name, line, std::move(message)});
    };

    if (path.extension() != ".tsv") {
        problem(0, "a catalogue file is named after its language and ends in .tsv");
        return file;
    }
    if (!ValidLanguageName(file.language)) {
        problem(0, "the file name must be a language name (letters, digits, spaces, '-' or '_')");
        return file;
    }
    // Binary mode leaves the line ends as they are in the file; the loop below strips the '\r'
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem(0, "cannot be read");
        return file;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark some editors write

    bool headerSeen = false;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without '\n' runs to the end of the text, and start then passes the size and
        // ends the loop. A '\n' at the very end adds no empty line after it.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!base::IsValidUtf8(line)) {
            problem(lineNumber, "not valid UTF-8");
            continue;
        }
        // IsBlank must come first: it is true for an empty line, on which front() may not be
        // called.
        if (IsBlank(line) || line.front() == '#') continue;
        if (!headerSeen) {
            headerSeen = true;
            // Names and order must match exactly. Under other columns the rows would land in the
            // wrong fields, so reading stops with no cards.
            if (line != kHeader) {
                problem(lineNumber,
                        "the first row must be the header: id, pack, round, age, gender, soft, minplayer, "
                        "statement (tab-separated)");
                return file;
            }
            continue;
        }
        Card card;
        std::string why;
        if (!ReadRow(line, card, why)) {
            problem(lineNumber, why);
            continue;
        }
        card.line = lineNumber;
        file.cards.push_back(std::move(card));
    }
    // Reached by an empty file or one of comments alone. A header without rows is no problem here,
    // and importing such a file removes all cards of its language.
    if (!headerSeen) problem(0, "the file has no header row");
    return file;
}

void CheckUniqueIds(const std::vector<File>& files, std::vector<Problem>& problems) {
    struct Seen {
        std::string file;
        int line;
    };
    std::map<std::int64_t, Seen> seen;
    std::map<std::string, std::string> languages;
    for (const File& file : files) {
        const std::string name = file.path.string();
        // The same language can come from two folders. The importer takes one file as the whole
        // language, so the second would delete the cards of the first.
        auto [lang, fresh] = languages.emplace(file.language, name);
        if (!fresh)
            problems.push_back(
                Problem{name, 0, "the language " + file.language + " is also in " + lang->second});
        for (const Card& card : file.cards) {
            auto [it, inserted] = seen.emplace(card.id, Seen{name, card.line});
            if (!inserted)
                problems.push_back(Problem{name, card.line,
                                           "id " + std::to_string(card.id) + " is used twice (first at " +
                                               it->second.file + ":" + std::to_string(it->second.line) +
                                               ")"});
        }
    }
}

}  // namespace server::catalog
