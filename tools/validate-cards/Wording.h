// The words a card may hold, by who gets it:
//
// - teen cards (age T or B) name no alcohol (<Language>.alcohol.txt beside the
//   catalogue) and nothing sexual; nor does any term a teen group can see;
// - no card asks anyone to down or finish a drink, to take shots or to drive;
// - a soft card tells nobody to drink (<Language>.drink.txt): its stake is a
//   point, a forfeit or a performance;
// - a card that names its own amount names 1 to 3 sips and never multiplies
//   the round's ("drinks twice", "double the sips").
//
// Word lists: one word or phrase a line, '#' comments and blank lines left
// out; see WordList in Words.h for how they match.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/catalog/Catalog.h"
#include "tools/validate-cards/Words.h"

namespace validate {

struct LanguageWords {
    WordList alcohol;
    WordList drink;  // drinking and sips: what a soft card never says
};

// Reads <language>.alcohol.txt and <language>.drink.txt from cardsDir; a
// missing list is a problem, named as shownDir/<file>.
LanguageWords ReadLanguageWords(const std::filesystem::path& cardsDir, const std::string& shownDir,
                                const std::string& language, std::vector<Problem>& problems);

// What is wrong with a card's words, one message each.
std::vector<std::string> CardWordingProblems(const server::catalog::Card& card, const LanguageWords& words);

// Whether a teen group can see the term: every screen's text but the content
// query and the daily warning, which names alcohol to say the game needs
// none.
bool TeensSee(std::string_view key);
// What is wrong with the words of a term a teen group can see.
std::optional<std::string> TermWordingProblem(std::string_view text, const LanguageWords& words);

}  // namespace validate
