// Text helpers the engine, the game and the server share: ASCII case-insensitive
// comparison (SQL keywords and names, HTTP header values), reading UTF-8 and
// finding the characters that make text show as something it is not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Equal when they differ only in the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The pieces between the separators, as a line reader reads them: a
// separator at the very end ends the last piece rather than starting an
// empty one, and an empty text has no pieces ("a,,b," is "a", "", "b").
std::vector<std::string> SplitPieces(std::string_view text, char separator);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// Length of the well-formed UTF-8 sequence starting at text[i] (1 for ASCII),
// or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Reading text that may be ill-formed, a character at a time: a byte that
// starts no well-formed sequence stands for one character, so that reading
// always advances.
//   Bytes from text[i] to the next character.
std::size_t Utf8Step(std::string_view text, std::size_t i);
//   Characters in text.
std::size_t CountUtf8Characters(std::string_view text);
//   The first count characters of text (all of it when it has fewer).
std::string_view Utf8Prefix(std::string_view text, std::size_t count);
//   Where the last character of a non-empty text starts.
std::size_t Utf8LastCharacter(std::string_view text);
//   The text itself when it has at most maxCharacters characters, else its
//   first maxCharacters - 1 characters, spaces at their end dropped, and
//   "…" (U+2026): never more than maxCharacters, never a cut character.
std::string Utf8Shortened(std::string_view text, std::size_t maxCharacters);

// Characters that show nothing, or that turn the order of the text around
// them: every format character (zero-width spaces and joiners, the byte
// order mark, word joiners, tags, ...), the bidirectional embeddings,
// overrides, isolates and marks, the line and paragraph separators and the
// blank Hangul fillers. A card holding one can read as another text, or
// reverse what follows it. The no-break spaces (U+00A0, U+202F) are ordinary
// visible spacing and are not among them.
bool IsHiddenCharacter(char32_t c);

struct HiddenCharacter {
    std::size_t offset;  // in bytes
    char32_t character;
};
// The first hidden character of the text, if any. Ill-formed bytes are
// stepped over (checking UTF-8 is IsValidUtf8's job).
std::optional<HiddenCharacter> FindHiddenCharacter(std::string_view text);

}  // namespace base
