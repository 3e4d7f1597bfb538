// Special: every change the app makes on the content server goes through
// here. Two builders turn a table and ordered field/value pairs into an insert
// or an update statement, WithOwner adds the owner condition that the server
// demands of custom-card updates and deletes, SendEventDiv posts a statement
// and forgets it, and SendWrite posts one and reports how it ended.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
struct HttpResult;
}
namespace net {
struct ContentServer;
}

// Field/value pairs in the order they were added; field names are unique.
using FieldValues = std::vector<std::pair<std::string, std::string>>;

class Special {
public:
    Special() = delete;

    // INSERT INTO `table` (`f1`,`f2`) VALUES ('v1','v2');
    static std::string CreateInsertString(std::string_view strTable, const FieldValues& dic);
    // UPDATE `table` SET `f1`='v1',`f2`='v2' WHERE id = 17
    static std::string CreateUpdateString(std::string_view strTable, const FieldValues& dic, int id);

    // Appends " AND `user` = " and the writer id as a value literal to an
    // update or delete of QuorbelFromUser. The server refuses such a
    // statement without it, so one device cannot touch another's cards.
    static std::string WithOwner(std::string_view statement, std::string_view writerId);

    // The value between single quotes, every single quote doubled.
    static std::string ValueLiteral(std::string_view value);

    // Posts the statement to the content server and returns at once. The
    // post belongs to no screen: it completes even if the screen that sent it
    // is removed in the same frame, and its answer is never looked at.
    static void SendEventDiv(const net::ContentServer& server, const std::string& str);
    // Posts the statement like SendEventDiv and hands its answer to done
    // (from a later frame; at once when no host is configured). The post
    // still belongs to no screen: a done that outlives its screen must check
    // for itself that the screen is still there.
    static void SendWrite(const net::ContentServer& server, const std::string& str,
                          std::function<void(const engine::HttpResult&)> done);
};
