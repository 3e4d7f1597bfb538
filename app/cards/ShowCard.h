// The card view: the tapped card flies from where it lay on the table to the
// centre (0.5 s), turns over through its edge-on pose (2 x 0.25 s) and shows
// its statement with its place in the round. A tap on the card or its title
// tab, a like, a dislike or a skip closes it; the rate-us card offers the store
// page instead of like and dislike. Every other card has a report flag below
// it once open (ReportCard). Shown again (the last card, for a stray tap that
// closed it too soon) it lies face up at once and only a tap closes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include "app/data/TamskChallenge.h"
#include "app/net/Statements.h"
#include "engine/task/Task.h"

namespace engine {
class Image;
class Object;
class Text;
class Transform;
}  // namespace engine

class ShowCard : public engine::Component {
public:
    static constexpr const char* TypeName = "ShowCard";

    void Created() override;

    // Puts the moving card onto the deck card t, fills the faces for mode
    // with the card and its place in the round ("3/5") and starts the flight.
    void InitCard(int mode, const engine::Transform& t, const ChallengeClass::TamskChallenge& card,
                  const std::string& place);
    // The card closed last, face up at the centre, read-only: no like,
    // dislike, skip or rate button; a tap closes it.
    void ShowAgain(int mode, const ChallengeClass::TamskChallenge& card, const std::string& place);
    engine::Task ReplacingCard();
    void ClickLikeDislike(bool bLike);
    // Closes the card unplayed; the server counts the skip of a catalogue card.
    void Skip();
    void RateUs();
    // Closes the card view and raises onClosed once, however many taps
    // reach the view before its removal.
    void Next();

    // The game that opened the view counts the card here.
    std::function<void()> onClosed;

    bool IsClosed() const { return closed; }
    // Whether the group closed the card by its skip button.
    bool Skipped() const { return skipped; }
    // Whether the taps of the open card are connected (the turn is over).
    bool IsOpen() const { return open; }

    engine::Object* tPositionTransi = nullptr;
    engine::Object* tPositionTransi2 = nullptr;
    engine::Object* tCard = nullptr;
    engine::Object* CardDown = nullptr;
    engine::Object* CardUp = nullptr;
    engine::Object* CardTitle = nullptr;
    engine::Image* imgIcon = nullptr;
    engine::Text* statement = nullptr;
    engine::Text* progress = nullptr;
    int cardmode = 0;

    // The flight's state, as the task leaves it after each frame.
    float timeOfTravel = 0;
    float currentTime = 0;
    engine::Vec3 startPos, endPos;
    engine::Vec3 startRotation, endRotation;
    engine::Vec2 startSize, endSize;
    float normalizedValue = 0;

private:
    engine::Object* Part(const char* path) const;
    // The faces, tints, icon and texts of the card, wherever it is shown.
    void Dress(int mode, const ChallengeClass::TamskChallenge& card, const std::string& place);
    int statementId = 0;
    // The row a report of this card names; none for the rate-us card.
    std::optional<net::ReportTarget> reportTarget;
    void ConnectTaps();
    void PlaceFlagInLandscape(engine::Object& report);
    // Skip is offered for catalogue cards only: a custom card has no row to
    // count it, and the rate-us card keeps its own button.
    bool skippable = false;
    bool readOnly = false;
    bool skipped = false;

    bool closed = false;
    bool open = false;
};
