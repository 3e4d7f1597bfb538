// How a text is typeset:
//
// - no character in any card or term that a reader cannot see and that
//   changes what the text says or which way it runs (base::IsHiddenCharacter);
// - French texts set as French: a narrow no-break space (U+202F) before
//   ; ! ?, a no-break space (U+00A0) before : and inside « », and the
//   typographic apostrophe ’, never a straight one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace validate {

// The first invisible or direction control character, named for a message.
std::optional<std::string> InvisibleCharacter(std::string_view text);

// The first fault of French typography, said for a message. A colon between
// two digits (10:30) or before "//" is no punctuation mark; a mark right
// after another (?!) needs no space of its own.
std::optional<std::string> FrenchTypography(std::string_view text);

// Whether the language's texts are held to French typography.
bool IsFrench(std::string_view language);

}  // namespace validate
