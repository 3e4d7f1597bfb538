// Text helpers the engine, the game and the server share: ASCII case-insensitive
// comparison (SQL keywords and names, HTTP header values) and UTF-8 checks.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

// Equal when they differ only in the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// Length of the well-formed UTF-8 sequence starting at text[i] (1 for ASCII),
// or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace base
