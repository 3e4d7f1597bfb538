// How deeply a JSON text nests, counted on the text before any parser sees
// it. Parsers handle deep input, but walking the parsed value again (to
// print it, compare it or free it) recurses once per level: a file or an
// answer of 100,000 "[" would exhaust the stack. Everything we read nests a
// few levels, so a text deeper than a small cap is refused as unreadable.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// Deeper than any of our files or answers, shallow enough for any stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// True when no bracket or brace outside a string opens more than maxDepth
// levels. Strings and their escapes are skipped; the text need not be valid
// JSON (the parser decides that).
bool JsonNestsAtMost(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace base
