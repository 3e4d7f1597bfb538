// Appends JSON strings to an answer being built. Rows are written straight
// into the body instead of through a document tree: an answer is a flat array
// of flat objects, and the content fetch is the server's hottest path.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Appends text as a quoted JSON string. Bytes that are not valid UTF-8 (only
// possible in a database edited by other tools) become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace server
