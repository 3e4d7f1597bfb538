// How deeply a JSON text nests, counted on the text before any parser sees
// it. Parsers handle deep input, but walking the parsed value again (to
// print it, compare it or free it) recurses once per level: a file or an
// answer of 100,000 "[" would exhaust the stack. Everything we read nests a
// few levels, so a text deeper than a small cap is refused as unreadable.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace base {

// Deeper than any of our files or answers, shallow enough for any stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when no bracket or brace outside a string opens more than maxDepth
// levels. Strings and their escapes are skipped; the text need not be valid
// JSON (the parser decides that).
bool JsonNestsAtMost(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// Calls visit(index, character) for every character outside a string, in
// order, until it returns false; strings and their escapes are skipped.
// One pass that builds nothing: cheap on files of any length.
template <typename Visit>
void ForEachJsonStructure(std::string_view text, Visit&& visit) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character, a quote included
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (!std::forward<Visit>(visit)(i, c)) {
            return;
        }
    }
}

}  // namespace base
