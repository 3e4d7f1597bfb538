// Stray placeholders and markup in a text that the player reads: braces the
// code does not fill, HTML tags and entities, printf placeholders, markdown,
// backslashes, tabs.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace validate {

// filled: the placeholders the game's code fills in ("{limit}"); any other
// brace is stray. The first fault found, said for a message.
std::optional<std::string> StrayMarkup(std::string_view text, const std::set<std::string>& filled = {});

}  // namespace validate
