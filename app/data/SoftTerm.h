// Soft mode keeps drinking out of the screens' own texts: a term that speaks
// of sips may have a drink-free variant under its key + " soft". A language
// that has no variant for a term keeps showing the term itself, never
// another language's variant.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class Localization;
}

inline constexpr std::string_view SoftSuffix = " soft";

// The key to show for term: term + " soft" in soft mode when the current
// language has it, else term.
std::string SoftTerm(const engine::Localization& texts, std::string_view term);
