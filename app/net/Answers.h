// Reading what the content server sent back: whether an exchange failed, the
// text that is logged when it did, id answers and the soft answer. JSON
// answers are read through JsonHelper by the exchanges themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"

namespace net {

// A transport error (no connection, name lookup, TLS, time-out, aborted
// transfer) or an HTTP status of 400 and above. A failed exchange's body is
// never read.
bool IsFailed(const engine::HttpResult& result);
// The line logged for a failed exchange: the transport error, or the status.
std::string FailureText(const engine::HttpResult& result);

// Why a write the player asked for (a new card, an edit, a switch, a delete)
// did not happen, as the editor tells it.
enum class WriteFailure {
    None,          // it was answered below 400
    NoConnection,  // no answer: no network, no server, TLS, an aborted transfer
    TimedOut,      // no answer within the exchange's time-out
    Refused,       // an error status with no reason of its own below
    CardLimit,     // 403: the writer keeps as many cards as the server allows
    TooFast,       // 429: too many writes from this address for now
    Full,          // 507: the server keeps no more cards for now
};
WriteFailure WriteFailureOf(const engine::HttpResult& result);

// The body as a decimal 32-bit integer, white space around it and a leading
// sign allowed; none for any other body.
std::optional<int> ReadIdAnswer(std::string_view body);

// Soft mode is on exactly when the body is the two characters "11".
bool ReadSoftAnswer(std::string_view body);

}  // namespace net
