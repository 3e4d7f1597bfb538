// Answer reading shared by every exchange.
#include "app/net/Answers.h"

#include <charconv>

namespace net {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The transport error counts whatever the status is, so a transfer that broke off after a 200
// still fails.
bool IsFailed(const engine::HttpResult& result) {
    return !result.transportError.empty() || result.status >= 400;
}

std::string FailureText(const engine::HttpResult& result) {
    if (!result.transportError.empty()) return result.transportError;
    return "HTTP status " + std::to_string(result.status);
}

WriteFailure WriteFailureOf(const engine::HttpResult& result) {
    // The status is looked at before the transport error, so a 403 whose transfer also broke off
    // is CardLimit, although FailureText reports the transport error for it.
    if (result.status >= 400) {
        switch (result.status) {
            case 403:
                return WriteFailure::CardLimit;
            case 429:
                return WriteFailure::TooFast;
            case 507:
                return WriteFailure::Full;
            default:
                return WriteFailure::Refused;
        }
    }
    // The timedOut flag matters only beside a transport error; without one the write counts as
    // done.
    if (result.transportError.empty()) return WriteFailure::None;
    return result.timedOut ? WriteFailure::TimedOut : WriteFailure::NoConnection;
}

std::optional<int> ReadIdAnswer(std::string_view body) {
    while (!body.empty() && IsSpace(body.front())) body.remove_prefix(1);
    while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
    // from_chars takes a minus sign but not a plus sign.
    if (body.size() > 1 && body.front() == '+' && body[1] != '-') body.remove_prefix(1);
    int value = 0;
    // from_chars stops at the first character that is no digit, so the end check below turns "12a"
    // away, and a number beyond int comes back as an error. " +42\n" is trimmed to "42" and gives
    // 42, while "+-5" keeps its plus and gives none.
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (body.empty() || error != std::errc{} || end != body.data() + body.size()) return std::nullopt;
    return value;
}

bool ReadSoftAnswer(std::string_view body) {
    return body == "11";
}

}  // namespace net
