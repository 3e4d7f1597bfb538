// Words and word lists; see Words.h.
#include "tools/validate-cards/Words.h"

#include <cctype>
#include <fstream>
#include <optional>

#include "base/Text.h"

namespace validate {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Ends the current word. Separators in a row add nothing, because an empty word is not pushed.
    auto split = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0 at the end of the text matches none of the byte ranges below, so a cut-off character
        // is not read past the end.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Tested before the general E2 80 case, which would otherwise take ’ (E2 80 99) as a plain
        // separator and keep the part before it as a word. Clearing drops that part: "l’alcool"
        // leaves "alcool".
        if (c == '\'' || (c == 0xE2 && next == 0x80 && i + 2 < text.size() && text[i + 2] == '\x99')) {
            word.clear();
            if (c == 0xE2) i += 2;
        } else if (c == 0xE2 && (next == 0x80 || next == 0x81)) {
            split();  // dashes, quotes, ellipsis, the narrow no-break space
            // The loop adds the third step, so all three bytes of the character are passed.
            i += 2;
        } else if (c == 0xC2 && next >= 0xA0 && next <= 0xBF) {
            split();  // no-break space, guillemets
            i += 1;
        } else if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
            // Latin-1 capitals lie 0x20 below their small letters in the second byte: É is C3 89
            // and é is C3 A9. The range stops before ß (9F), and 97 is left out because it is ×,
            // which has no case and must stay as it is for MultiplierAt.
            word += static_cast<char>(c);
            word += static_cast<char>(next + 0x20);
            i += 1;
        } else if (std::isalnum(c) || c >= 0x80) {
            // Bytes from 0x80 up count as letters, so characters not handled above stay inside
            // their word.
            word += static_cast<char>(std::tolower(c));
        } else {
            split();
        }
    }
    split();
    return words;
}

WordList::WordList(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        // Keeps the text as written for messages, next to the split words used for matching.
        Entry entry{text, Words(text)};
        // "bourr*": Words drops the star; keep it on the last word.
        if (!text.empty() && text.back() == '*' && !entry.words.empty()) entry.words.back() += '*';
        // An entry without words, such as a lone "*", is dropped. Matches would return 0 for it in
        // any case, its number of words.
        if (!entry.words.empty()) entries.push_back(std::move(entry));
    }
}

WordList WordList::Read(const std::filesystem::path& path, const std::string& shown,
                        std::vector<Problem>& problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back({shown, 0, "missing: the word list this language's checks need"});
        return {};
    }
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the '\r' of a CRLF file in place. It would hide a trailing '*' from the
        // constructor, which looks at the last character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // Trailing blanks go for the same reason: "bourr* " must end in its star to match as a
        // prefix.
        const auto last = line.find_last_not_of(" \t");
        texts.push_back(line.substr(first, last - first + 1));
    }
    return WordList(texts);
}

std::size_t WordList::Matches(const Entry& entry, const std::vector<std::string>& words, std::size_t at) {
    // A phrase longer than what is left cannot match, and the check keeps words[at + k] in range.
    if (at + entry.words.size() > words.size()) return 0;
    for (std::size_t k = 0; k < entry.words.size(); ++k) {
        const std::string& want = entry.words[k];
        const std::string& got = words[at + k];
        if (!want.empty() && want.back() == '*') {
            // Compares without the star, so "bourr*" takes both "bourr" and "bourré". A shorter
            // word compares unequal.
            if (got.compare(0, want.size() - 1, want, 0, want.size() - 1) != 0) return 0;
        } else if (got != want) {
            return 0;
        }
    }
    return entry.words.size();
}

std::size_t WordList::MatchAt(const std::vector<std::string>& words, std::size_t at) const {
    // The first entry that matches wins, not the longest, so the order of a list decides the count
    // returned when entries overlap.
    for (const auto& entry : entries)
        if (const std::size_t n = Matches(entry, words, at)) return n;
    return 0;
}

std::optional<std::string> WordList::FindIn(const std::vector<std::string>& words) const {
    // Position comes first, then list order: the earliest match in the text is returned, even if
    // an entry higher in the list matches later on.
    for (std::size_t at = 0; at < words.size(); ++at)
        for (const auto& entry : entries)
            if (Matches(entry, words, at)) return entry.text;
    return std::nullopt;
}

CodePoint DecodeAt(std::string_view text, std::size_t i) {
    const std::size_t length = base::Utf8SequenceLength(text, i);
    // Length 1 lets callers that add it to their index step over the bad byte.
    if (length == 0) return {0xFFFD, 1};
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives its low bits and each further byte six more. For E2 80 AF that is 2,
    // then 0x80, then 0x202F.
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1F)
                  : length == 3 ? (lead & 0x0F)
                                : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return {cp, length};
}

}  // namespace validate
