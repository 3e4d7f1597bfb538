// The terms the game's code names whole, found by scanning its sources for
// string literals ("Level/teen"), and the placeholders the code fills in a
// term's text ("{limit}"). A literal counts as a term when its first segment
// is the group of some shipped term; a literal that a "+" continues is a key
// prefix ("Gameplay/Round" + n) and is left to the required list.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace validate {

// term -> "app/menus/Pack.cpp:3", over root/app/**.cpp and .h.
std::map<std::string, std::string> CodeTerms(const std::filesystem::path& root,
                                             const std::set<std::string>& groups,
                                             std::set<std::string>& placeholders);

}  // namespace validate
