// Writing the dashboard's pages: every text that reaches a page goes through
// Escape, card texts above all (players write them).
#pragma once

#include <string>
#include <string_view>

namespace server::admin {

// The text with & < > " ' written as character references: safe inside an
// element and inside a quoted attribute alike.
std::string Escape(std::string_view text);

// The dashboard's one stylesheet, served as /admin.css.
std::string_view StyleSheet();

}  // namespace server::admin
