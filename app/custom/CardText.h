// What the editor accepts as the text of a custom card.
#pragma once

#include <cstddef>
#include <string_view>

namespace custom {

// The longest card in characters: the catalogue's own limit, which is also
// what the card view is built to show.
inline constexpr std::size_t kCardCharacterLimit = 240;

// Whether the text holds nothing but white space (none at all included):
// ASCII spaces, tabs and line breaks, and the Unicode spaces a phone keyboard
// can type (no-break, em, ideographic, zero-width ...). A blank card would be
// dealt into a game as an empty face.
bool IsBlank(std::string_view utf8);

}  // namespace custom
