// What the no-content notice tells the group, by why the round has no cards:
// one table of its texts, and which of them offers to try the fetch again.
// (When the server cannot be reached the round is dealt from the cards kept
// on the device if they suffice; the notice comes only when they do not.)
#pragma once

#include <array>
#include <string_view>

#include "app/net/Exchanges.h"

namespace session {

enum class NoContentCause {
    Unreachable,      // no answer, an error status, or an answer that is not a card list,
                      // and too few new cards kept on the device for the round
    NeedsConnection,  // the same, on a device that has no cards of this language kept
    TooFewCards,      // the server answered, with too few cards for the chosen packs
};

struct NoContentText {
    NoContentCause cause;
    std::string_view messageTerm;
    bool offersRetry;  // a second fetch may well succeed
};

inline constexpr std::array<NoContentText, 3> kNoContentTexts{{
    {NoContentCause::Unreachable, "Gameplay/NoContentUnreachable", true},
    {NoContentCause::NeedsConnection, "Gameplay/NoContentNeedsConnection", true},
    {NoContentCause::TooFewCards, "Gameplay/NoContentTooFew", false},
}};

constexpr const NoContentText& NoContentTextOf(NoContentCause cause) {
    for (const auto& text : kNoContentTexts) {
        if (text.cause == cause) return text;
    }
    return kNoContentTexts.back();
}

constexpr NoContentCause NoContentCauseOf(net::FetchOutcome outcome) {
    switch (outcome) {
        case net::FetchOutcome::Failed:
        case net::FetchOutcome::Unparsable:
            return NoContentCause::Unreachable;
        case net::FetchOutcome::EmptyBody:
        case net::FetchOutcome::Filled:
            return NoContentCause::TooFewCards;
    }
    return NoContentCause::Unreachable;
}

}  // namespace session
