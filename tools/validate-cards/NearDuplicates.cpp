// Near-duplicate cards; see NearDuplicates.h.
#include "tools/validate-cards/NearDuplicates.h"

#include <set>
#include <string>

#include "tools/validate-cards/Words.h"

namespace validate {

namespace {

// Words every card repeats; they say nothing about what a card is about.
const std::set<std::string>& CommonWords() {
    // Built on the first call and shared by reference afterwards, so looking up each word of each
    // card costs no rebuild.
    static const std::set<std::string> words = {
        // English
        "a", "an", "the", "and", "or", "of", "to", "in", "on", "at", "for", "with", "who", "has", "have",
        "ever", "is", "are", "be", "it", "their", "they", "them", "you", "your", "one", "everyone", "drinks",
        "drink", "sip", "sips", "that", "this", "s", "t", "did", "do", "does", "was", "by", "as", "from",
        "not", "no",
        // French
        "le", "la", "les", "un", "une", "des", "de", "du", "et", "ou", "à", "au", "aux", "en", "qui", "que",
        "déjà", "est", "son", "sa", "ses", "tout", "tous", "toutes", "boit", "boivent", "gorgée", "gorgées",
        "il", "elle", "ils", "elles", "se", "ne", "pas", "pour", "sur", "dans", "avec", "d", "l", "j", "qu"};
    return words;
}

// Words that only say who: a card for the men and the same card for the
// women say the same thing.
const std::set<std::string>& PersonWords() {
    static const std::set<std::string> words = {
        "he",        "she",        "him",    "her",    "his",    "hers",   "man",    "woman",
        "men",       "women",      "boy",    "girl",   "boys",   "girls",  "guy",    "lady",
        "boyfriend", "girlfriend", "homme",  "femme",  "hommes", "femmes", "garçon", "fille",
        "garçons",   "filles",     "copain", "copine", "lui",    "eux"};
    return words;
}

// Reduces a text to a set, so word order and repeats stop counting. Common words go first; then
// every person word becomes one shared marker, so "boyfriend" in one card matches "girlfriend" in
// another.
std::set<std::string> ContentWords(std::string_view text) {
    std::set<std::string> out;
    for (auto& w : Words(text)) {
        if (CommonWords().count(w)) continue;
        // The marker starts with a control byte so that it does not coincide with the plain word
        // "person" in a card.
        out.insert(PersonWords().count(w) ? std::string("\x01person") : std::move(w));
    }
    return out;
}

// Shared words divided by the words in either set. With 4 words against 3 and all 3 shared, that
// is 3 / (4 + 3 - 3) = 0.75, which just reaches kNearDuplicate.
double SetSimilarity(const std::set<std::string>& a, const std::set<std::string>& b) {
    // Two texts with no content words left count as the same; this also keeps the empty union away
    // from the division.
    if (a.empty() && b.empty()) return 1;
    std::size_t common = 0;
    for (const auto& w : a) common += b.count(w);
    const std::size_t all = a.size() + b.size() - common;
    return all ? static_cast<double>(common) / static_cast<double>(all) : 0;
}

}  // namespace

double Similarity(std::string_view a, std::string_view b) {
    return SetSimilarity(ContentWords(a), ContentWords(b));
}

void CheckNearDuplicates(const server::catalog::File& file, std::vector<server::catalog::Problem>& problems) {
    // Holds one set per card, at the same index as in file.cards. The sets are made once because
    // the loops below compare each card with every later one.
    std::vector<std::set<std::string>> words;
    words.reserve(file.cards.size());
    for (const auto& card : file.cards) words.push_back(ContentWords(card.statement));
    for (std::size_t i = 0; i < file.cards.size(); ++i) {
        // Starting at i + 1 visits each pair once and never a card with itself. A card close to
        // two earlier ones gets two problems.
        for (std::size_t j = i + 1; j < file.cards.size(); ++j) {
            if (SetSimilarity(words[i], words[j]) >= kNearDuplicate)
                problems.push_back({file.path.string(), file.cards[j].line,
                                    "says nearly the same as line " + std::to_string(file.cards[i].line) +
                                        " (id " + std::to_string(file.cards[i].id) + ")"});
        }
    }
}

}  // namespace validate
