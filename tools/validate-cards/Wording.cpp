// The words cards and terms may hold; see Wording.h.
#include "tools/validate-cards/Wording.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace validate {

namespace {

// No card asks anyone to drink a glass at once, to take shots or to drive,
// in any language.
const WordList& NeverWords() {
    // Built once, on the first call. Each entry goes through Words like the cards do, so "d’une
    // traite" is stored as "une", "traite". Entries match whole words: "drive" does not hit
    // "driver", so each form to be caught has to be listed. The list is applied to the cards of
    // every language, whatever language an entry is in.
    static const WordList list({
        "down your drink",
        "down their drink",
        "down his drink",
        "down her drink",
        "down the drink",
        "down a drink",
        "downs their drink",
        "downs his drink",
        "downs her drink",
        "downs a drink",
        "down your glass",
        "down their glass",
        "finish your drink",
        "finish their drink",
        "finish his drink",
        "finish her drink",
        "finish the drink",
        "finish a drink",
        "finishes their drink",
        "finishes his drink",
        "finishes her drink",
        "finish your glass",
        "finish their glass",
        "chug",
        "chugs",
        "chugging",
        "shot",
        "shots",
        "drive",
        "drives",
        "driving",
        "cul sec",
        "d’une traite",
        "finir son verre",
        "finir ton verre",
        "finir votre verre",
        "finis ton verre",
        "finit son verre",
        "finissez votre verre",
        "vider son verre",
        "vider ton verre",
        "vide son verre",
        "vide ton verre",
        "videz votre verre",
        "conduire",
        "conduit",
        "volant",
    });
    return list;
}

// Nothing sexual on a card teens get.
const WordList& NotForTeens() {
    // Whole words again, which matters for the short ones: "nu" does not hit "menu", nor "strip"
    // "stripes". A trailing '*' here would widen an entry to every word that starts so.
    static const WordList list({"sex", "sexy", "naked", "nude", "strip", "sexe", "nu", "nue", "nus", "nues"});
    return list;
}

// 1 to 10 in words, in both languages; -1 for a word that is no number.
int NumberWord(const std::string& word) {
    // One table serves both languages, and "six" has the same value in each. "zero" is listed so
    // that zero sips is caught as an amount below 1.
    static const std::array<std::pair<const char*, int>, 22> words = {{
        {"one", 1},   {"two", 2},   {"three", 3},  {"four", 4}, {"five", 5}, {"six", 6},
        {"seven", 7}, {"eight", 8}, {"nine", 9},   {"ten", 10}, {"un", 1},   {"une", 1},
        {"deux", 2},  {"trois", 3}, {"quatre", 4}, {"cinq", 5}, {"six", 6},  {"sept", 7},
        {"huit", 8},  {"neuf", 9},  {"dix", 10},   {"zero", 0},
    }};
    // At most four digits, so std::stoi gets no more than 9999 and cannot overflow. A longer run
    // of digits falls through to the table and comes back as -1. The cast is needed because the
    // bytes of accented letters are negative where char is signed.
    if (!word.empty() && word.size() <= 4 && std::all_of(word.begin(), word.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::stoi(word);
    for (const auto& [text, value] : words)
        if (word == text) return value;
    return -1;
}

// Words that may stand between an amount and its sips: "3 more sips",
// "deux petites gorgées".
bool AmountFiller(const std::string& word) {
    // Words arrive folded to lower case, so the entries must be lower case too.
    static const std::array<const char*, 12> fillers = {"extra",  "more",    "big",    "small",
                                                        "little", "whole",   "petite", "petites",
                                                        "grosse", "grosses", "bonnes", "de"};
    for (const char* f : fillers)
        if (word == f) return true;
    return false;
}

// The words a multiplier covers at words[at], 0 for none: "twice", "deux
// fois", "x2", "2x", "×2".
std::size_t MultiplierAt(const std::vector<std::string>& words, std::size_t at) {
    // Accented forms are listed next to the plain ones because Words folds capitals but keeps
    // accents: "doublé" and "double" are different words.
    static const WordList list({"twice",   "thrice",  "double",    "doubled",   "doubles",     "triple",
                                "tripled", "triples", "quadruple", "two times", "three times", "four times",
                                "2 times", "3 times", "4 times",   "deux fois", "trois fois",  "quatre fois",
                                "2 fois",  "3 fois",  "4 fois",    "fois deux", "fois trois",  "doublé",
                                "doublée", "doublés", "doublées",  "triplé",    "triplée"});
    // Gives 1 for "twice" and 2 for "deux fois". SipProblem relies on that difference to tell a
    // single-word multiplier from a count of times.
    if (const std::size_t n = list.MatchAt(words, at)) return n;
    // Needs at < words.size(); the callers check their index first.
    const std::string& w = words[at];
    // An empty range counts as no digits. That is what rejects a lone "×", which is two bytes long
    // and leaves nothing from index 2 on.
    auto digitsFrom = [&](std::size_t from, std::size_t to) {
        if (from >= to) return false;
        for (std::size_t i = from; i < to; ++i)
            if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
        return true;
    };
    if (w.size() >= 2 && w[0] == 'x' && digitsFrom(1, w.size())) return 1;          // x2
    if (w.size() >= 2 && w.back() == 'x' && digitsFrom(0, w.size() - 1)) return 1;  // 2x
    // × is the two bytes C3 97 in UTF-8, so its digits start at index 2. Words leaves the sign
    // inside the word, which is why "×2" arrives here in one piece.
    if (w.rfind("\xC3\x97", 0) == 0 && digitsFrom(2, w.size())) return 1;           // ×2
    return 0;
}

bool Article(const std::string& word) {
    // Skipped between a multiplier and the drinking word, so that "double the sips" is read like
    // "double sips".
    static const std::array<const char*, 10> articles = {"the", "a",   "your", "their", "le",
                                                         "la",  "les", "de",   "des",   "du"};
    for (const char* a : articles)
        if (word == a) return true;
    return false;
}

// The amount problems of a text: a number of sips outside 1 to 3, a
// multiplier next to a drinking word.
std::optional<std::string> SipProblem(const std::vector<std::string>& words, const WordList& drink) {
    // Three tests at each word: a multiplier after a drinking word, one before it, then a number
    // of sips. The first hit ends the search, so a card gets at most one amount message.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t n = drink.MatchAt(words, i);
        if (n > 0) {
            // Looks at the three words after the drinking phrase, which is n words long. With
            // "drinks" in the list, "drinks two sips twice" has i = 0 and n = 1, so j runs from 1
            // to 3 and finds "twice" at 3.
            for (std::size_t j = i + n; j < words.size() && j < i + n + 3; ++j)
                if (const std::size_t m = MultiplierAt(words, j))
                    return "multiplies the sips (\"" + words[i] + " ... " + words[j] +
                           (m > 1 ? " " + words[j + 1] : "") +
                           "\"): a card's own amount is 1 to 3 sips, never a multiple of the round's";
        }
        // "double the sips"; but "more than three times drinks" counts times, not sips.
        if (MultiplierAt(words, i) == 1) {
            // At most one article is passed over. In "double the sips", i is at "double", next
            // moves from "the" to "sips", and the text is a problem if the list holds "sips".
            std::size_t next = i + 1;
            if (next < words.size() && Article(words[next])) ++next;
            if (next < words.size() && drink.MatchAt(words, next))
                return "multiplies the sips (\"" + words[i] + " ... " + words[next] +
                       "\"): a card's own amount is 1 to 3 sips, never a multiple of the round's";
        }
        const int amount = NumberWord(words[i]);
        // Most words are no number; 0 goes on, since zero sips is outside the range as well.
        if (amount < 0) continue;
        std::size_t next = i + 1;
        // Passes over one filler only. For "5 more sips", next moves from "more" to "sips" and
        // amount 5 is reported; "3 more sips" takes the same path and is within the range.
        if (next < words.size() && AmountFiller(words[next])) ++next;
        if (next < words.size() && drink.MatchAt(words, next) && (amount < 1 || amount > 3))
            return "names " + std::to_string(amount) + " " + words[next] +
                   ": a card's own amount is 1 to 3 sips";
    }
    return std::nullopt;
}

}  // namespace

LanguageWords ReadLanguageWords(const std::filesystem::path& cardsDir, const std::string& shownDir,
                                const std::string& language, std::vector<Problem>& problems) {
    LanguageWords words;
    const std::string alcohol = language + ".alcohol.txt";
    const std::string drink = language + ".drink.txt";
    // Read from the real directory, reported under the shown one. A missing list is added to
    // problems and comes back empty, so it matches nothing and the other checks go on.
    words.alcohol = WordList::Read(cardsDir / alcohol, shownDir + "/" + alcohol, problems);
    words.drink = WordList::Read(cardsDir / drink, shownDir + "/" + drink, problems);
    return words;
}

std::vector<std::string> CardWordingProblems(const server::catalog::Card& card, const LanguageWords& lists) {
    std::vector<std::string> out;
    // Split once and shared by every rule below, so they all see the same folded words.
    const auto words = Words(card.statement);
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (const std::size_t n = NeverWords().MatchAt(words, at)) {
            // Rebuilt from the card's own words, n of them, so the message quotes the card as
            // folded. The break keeps it to one such message a card, the earliest in the text.
            std::string phrase = words[at];
            for (std::size_t k = 1; k < n; ++k) phrase += " " + words[at + k];
            out.push_back("no card may ask for \"" + phrase + "\"");
            break;
        }
    }
    // Every age other than "A" is held to the teen rules, so a new age value would be too unless
    // it is added here.
    if (card.age != "A") {
        const std::string teens = std::string("a card teens get (age ") + card.age + ")";
        if (auto word = lists.alcohol.FindIn(words))
            out.push_back(teens + " names alcohol (\"" + *word + "\"): make it A or change it");
        if (auto word = NotForTeens().FindIn(words))
            out.push_back(teens + " holds \"" + *word + "\": make it A or change it");
    }
    // The same list serves two rules: on a soft card any match is a problem, while SipProblem
    // below uses it on every card, soft or not, to find amounts. One phrase can therefore give two
    // messages.
    if (card.soft)
        if (auto word = lists.drink.FindIn(words))
            out.push_back("a soft card tells someone to drink (\"" + *word +
                          "\"): its stake is a point, a forfeit or a performance");
    if (auto sips = SipProblem(words, lists.drink)) out.push_back(*sips);
    return out;
}

bool TeensSee(std::string_view key) {
    // Exact keys, so a term is checked unless it is named here. Renaming either key in the
    // localisation files brings its text under the alcohol check.
    return key != "Settings/query" && key != "Warning/Text";
}

std::optional<std::string> TermWordingProblem(std::string_view text, const LanguageWords& lists) {
    // FindIn returns the list's entry, so a starred entry is quoted with its star and not as the
    // word in the text.
    if (auto word = lists.alcohol.FindIn(Words(text)))
        return "names alcohol (\"" + *word + "\"), and a teen group sees it";
    return std::nullopt;
}

}  // namespace validate
