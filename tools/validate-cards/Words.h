// Reading card texts as words, for every check that looks for words: the
// near-duplicate test, the word lists (alcohol, drinking), the sip amounts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"

namespace validate {

using server::catalog::Problem;

// Lower-case words of a text: ASCII letters and digits folded, the capitals
// of Latin-1 folded ("Été" is "été"), every other byte of a multi-byte
// character kept (so accented words stay words); the rest splits. After an
// apostrophe (straight or typographic) the rest is the word: "someone's"
// gives "s", "l’alcool" gives "alcool".
std::vector<std::string> Words(std::string_view text);

// A list of words and phrases, one a line in its file; '#' comments and blank
// lines are left out. A phrase matches its words in a row; a word ending in
// '*' matches every word that starts so.
class WordList {
public:
    WordList() = default;
    explicit WordList(const std::vector<std::string>& entries);
    // Problems (a missing file) are appended; the list is empty then.
    static WordList Read(const std::filesystem::path& path, const std::string& shown,
                         std::vector<Problem>& problems);

    // The first entry found in the words, as written in the list.
    std::optional<std::string> FindIn(const std::vector<std::string>& words) const;
    // Whether the entry starts at words[at]; the words it covers when it does.
    std::size_t MatchAt(const std::vector<std::string>& words, std::size_t at) const;
    bool Empty() const { return entries.empty(); }

private:
    struct Entry {
        std::string text;
        std::vector<std::string> words;
    };
    static std::size_t Matches(const Entry& entry, const std::vector<std::string>& words, std::size_t at);
    std::vector<Entry> entries;
};

// The code point of the UTF-8 sequence at text[i], and its length; U+FFFD and
// 1 for a byte that starts no well-formed sequence.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;
};
CodePoint DecodeAt(std::string_view text, std::size_t i);

}  // namespace validate
