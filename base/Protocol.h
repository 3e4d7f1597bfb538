// The content server's endpoints, as the app posts to them and the server
// routes them: one definition for the client (app/net) and the server
// (server/http).
#pragma once

#include <string_view>

namespace base {

// Selects of cards and custom cards.
inline constexpr std::string_view kContentPath = "/Welbo/getcontentjson.php";
// Likes, dislikes, custom card updates and deletes.
inline constexpr std::string_view kStatementPostPath = "/Haldo/querypost.php";
// A new custom card; the answer is its id.
inline constexpr std::string_view kInsertPath = "/Haldo/insertpostgetid.php";
// The soft switch.
inline constexpr std::string_view kSoftPath = "/Yarro/getcategorycontentpost.php";

}  // namespace base
