// The card catalogue: one UTF-8 file per language under content/cards/, named
// after the language ("English.tsv"). Tab-separated, one card per row, with a
// header row first:
//
//   id  pack  round  age  gender  soft  minplayer  statement
//
// id: the card's stable id, 1 to 2147483647, unique across every language;
// pack: 0 to 4; round: content round 1 to 4; age: T (teen), A (adult) or B
// (both); gender: B (every group), M or W; soft: 1 or 0; minplayer: 2 to 20;
// statement: the card text, at most 240 characters, spaces around it dropped.
// Blank lines and lines starting with '#' are ignored. A card left out of its
// language's file is removed from the database at the next import.
//
// Side files for the writers and the catalogue validator sit beside them
// (English.kinds.tsv, English.alcohol.txt); they are not catalogue files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace server::catalog {

inline constexpr int kMaxPack = 4;
inline constexpr int kMaxRound = 4;
inline constexpr std::size_t kMaxStatementChars = 240;
inline constexpr const char* kHeader = "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement";

struct Card {
    std::int64_t id = 0;
    int pack = 0;
    int round = 0;
    std::string age;
    std::string gender;
    bool soft = false;
    int minplayer = 2;
    std::string statement;
    int line = 0;  // where it stands in its file
};

struct File {
    std::filesystem::path path;
    std::string language;  // the file name without its extension
    std::vector<Card> cards;
};

struct Problem {
    std::string file;  // as given on the command line
    int line = 0;      // 0: the file as a whole
    std::string message;
    std::string Text() const;  // "file:line: message"
};

// Reads and checks one catalogue file. Problems are appended; the cards that
// passed are returned either way so one run reports every problem.
File ReadCatalogFile(const std::filesystem::path& path, std::vector<Problem>& problems);

// Whether a file of the catalogue folder is a language's catalogue file:
// "<Language>.tsv", with no second extension.
bool IsCatalogueFile(const std::filesystem::path& path);

// The catalogue files of a folder, sorted.
std::vector<std::filesystem::path> CatalogueFiles(const std::filesystem::path& folder);

// Checks ids across files: each id names one card in one file.
void CheckUniqueIds(const std::vector<File>& files, std::vector<Problem>& problems);

}  // namespace server::catalog
