// What the editor accepts as the text of a custom card.
#pragma once

#include <string_view>

#include "app/data/CardKind.h"

namespace custom {

// The longest card in characters (app/data/CardKind.h).
using ::kCardCharacterLimit;

// Whether the text holds nothing but white space (none at all included):
// ASCII spaces, tabs and line breaks, and the Unicode spaces a phone keyboard
// can type (no-break, em, ideographic, zero-width ...). A blank card would be
// dealt into a game as an empty face.
bool IsBlank(std::string_view utf8);

}  // namespace custom
