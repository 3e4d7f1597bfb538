/*
 * Runs the view of one open card, from the deck pose to its closing. InitCard copies the tapped
 * card's pose, dresses the face and starts a task that flies the card to the centre and turns it
 * over; only then does ConnectTaps make it answer. ShowAgain skips the flight and shows the card
 * read-only. Liking, disliking, skipping, rating and plain taps all end in Next, where the closed
 * flag lets the view finish just once.
 */
#include "app/cards/ShowCard.h"

#include <algorithm>
#include <string>

#include "app/cards/CardArt.h"
#include "app/cards/ReportCard.h"
#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "app/widgets/Parts.h"
#include "base/Text.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/task/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

using widgets::ComponentOf;
using widgets::OnClick;

void Tint(Object* object, Color colour) {
    if (auto* image = ComponentOf<Image>(object)) image->SetColor(colour);
}

}  // namespace

// Used for the parts the view is built on, so a layout without one leaves a line in the log. The
// result may be null, and the code that uses it checks for that.
Object* ShowCard::Part(const char* path) const {
    Object* found = Owner().Find(path);
    if (!found) GetEngine().GetLog().Write(std::string("ShowCard: the card view lacks ") + path);
    return found;
}

void ShowCard::Created() {
    tPositionTransi = Part("PositionTransi");
    tPositionTransi2 = Part("PositionTransi2");
    tCard = Part("CardChallenge");
    CardDown = Part("CardChallenge/CardDown");
    CardUp = Part("CardChallenge/CardUp");
    CardTitle = Part("TitleCard");
    imgIcon = ComponentOf<Image>(Part("TitleCard/Icon"));
    statement = ComponentOf<Text>(Part("CardChallenge/CardUp/Content"));
    progress = ComponentOf<Text>(Part("CardChallenge/CardUp/InfoRound"));
    // The view starts face down with its title hidden; ReplacingCard or ShowAgain reveals them.
    if (CardUp) CardUp->SetActive(false);
    if (CardDown) CardDown->SetActive(true);
    if (CardTitle) CardTitle->SetActive(false);
}

void ShowCard::InitCard(int mode, const Transform& t, const ChallengeClass::TamskChallenge& card,
                        const std::string& place) {
    reportTarget = net::ReportTargetOf(card);
    GetEngine().GetLog().Write("Show card " + std::to_string(mode));
    // The inner card is the view's transform and hides the parameter of that name within this
    // block. Taking over the deck card's place, rotation and size makes the flight start exactly
    // where the tapped card lay.
    if (tCard) {
        auto& card = tCard->GetTransform();
        card.SetWorldPosition(t.WorldPosition());
        card.localEuler = t.localEuler;
        card.SetRectSize(t.RectSize());
    }
    Dress(mode, card, place);
    // Only a pack's card with a real id can be skipped, since the skip is sent to the server under
    // that id.
    skippable = LookOf(mode).kind == CardKind::Pack && card.id != -1;
    StartTask(ReplacingCard());
}

void ShowCard::ShowAgain(int mode, const ChallengeClass::TamskChallenge& card, const std::string& place) {
    // Set before Dress, which would otherwise connect the rate button.
    readOnly = true;
    Dress(mode, card, place);
    // Hidden after Dress, because Dress shows this button for a rate-us card.
    if (Object* rate = Owner().Find("CardChallenge/CardUp/RateButton")) rate->SetActive(false);
    if (Object* likes = Owner().Find("CardChallenge/CardUp/Likes")) likes->SetActive(false);
    if (tCard && tPositionTransi) {
        auto& pose = tCard->GetTransform();
        const auto& centre = tPositionTransi->GetTransform();
        pose.SetWorldPosition(centre.WorldPosition());
        pose.localEuler = centre.localEuler;
        pose.SetRectSize(centre.RectSize());
    }
    if (CardDown) CardDown->SetActive(false);
    if (CardUp) CardUp->SetActive(true);
    if (CardTitle) CardTitle->SetActive(true);
    ConnectTaps();
}

void ShowCard::Dress(int mode, const ChallengeClass::TamskChallenge& card, const std::string& place) {
    // Kept for the like, dislike and skip statements, which are sent after the card itself is out
    // of reach.
    statementId = card.id;
    cardmode = mode;
    if (auto* back = ComponentOf<Image>(CardDown)) back->SetSprite(cards::CardBackPath(mode));
    const Color colour = GameData::GetCardColor(mode);
    Tint(Owner().Find("CardChallenge/CardUp/RedLight"), colour);
    Tint(Owner().Find("TitleCard/Light"), colour);
    // The face's band and corner mark carry the pack's own hue.
    Tint(Owner().Find("CardChallenge/CardUp/Band"), cards::PackHue(mode));

    const CardLook& look = LookOf(mode);
    Object* rate = Owner().Find("CardChallenge/CardUp/RateButton");
    Object* likes = Owner().Find("CardChallenge/CardUp/Likes");
    if (look.kind == CardKind::RateUs) {
        if (rate) rate->SetActive(true);
        if (likes) likes->SetActive(false);
        if (!readOnly) OnClick(rate, [this] { RateUs(); });
    } else if (look.kind == CardKind::Pack && imgIcon) {
        // Only a pack's card sets the icon; the others leave it as the layout has it and rely on
        // the mark below.
        imgIcon->SetSprite(cards::PackIconPath(mode, GetEngine().GetResources()));
        imgIcon->Owner().SetActive(true);
    }
    if (Object* mark = Owner().Find("TitleCard/Mark")) {
        // The rate-us and custom cards have no pack emblem; their tab shows
        // their own mark (a star, a pen) instead.
        mark->SetActive(look.mark != nullptr);
        if (auto* image = mark->GetComponent<Image>(); image && look.mark) image->SetSprite(look.mark);
    }

    // A statement past the editor's and the server's limit would cover the
    // whole screen, buttons included: the face shows its start.
    if (statement) statement->SetText(base::Utf8Shortened(card.question, kCardCharacterLimit));
    if (progress) progress->SetText(place);
}

Task ShowCard::ReplacingCard() {
    const Time& time = GetEngine().GetTime();
    // The poses are read a frame after the start rather than at once.
    co_await NextFrame{};
    if (!tCard || !tPositionTransi || !tPositionTransi2) co_return;
    auto& card = tCard->GetTransform();
    const auto& centre = tPositionTransi->GetTransform();
    const auto& edgeOn = tPositionTransi2->GetTransform();
    // Moves the clock on and returns how far the movement has come, from 0 to 1: 0.25 s into a 0.5
    // s flight gives 0.5. A late frame at 0.52 s would give 1.04 and is clamped to 1.
    const auto step = [&] {
        currentTime += time.DeltaTime();
        normalizedValue = currentTime / timeOfTravel;
        return std::clamp(normalizedValue, 0.0f, 1.0f);
    };

    // The flight: position, rotation and size.
    timeOfTravel = 0.5f;
    // The clock must be reset before each movement, as the loop condition and step both read it.
    currentTime = 0;
    startPos = card.WorldPosition();
    endPos = centre.WorldPosition();
    startRotation = card.LocalEulerNormalized();
    endRotation = centre.LocalEulerNormalized();
    startSize = card.RectSize();
    endSize = centre.RectSize();
    // The condition is tested before the step, so the last pass is the one that reaches or passes
    // the end. Its fraction is clamped to 1, which leaves the card exactly on the centre pose.
    while (currentTime <= timeOfTravel) {
        const float f = step();
        card.SetWorldPosition(Lerp(startPos, endPos, f));
        card.localEuler = Lerp(startRotation, endRotation, f);
        card.SetRectSize(Lerp(startSize, endSize, f));
        co_await NextFrame{};
    }
    co_await NextFrame{};
    if (CardTitle) CardTitle->SetActive(true);

    // The turn: face down up to the edge-on pose, then face up back to the centre's.
    timeOfTravel = 0.25f;
    // Each half takes 0.25 s and starts from the rotation the card has at that moment, so the
    // second half carries on from the edge-on pose.
    for (int half = 0; half < 2; ++half) {
        currentTime = 0;
        startRotation = card.LocalEulerNormalized();
        endRotation = (half == 0 ? edgeOn : centre).LocalEulerNormalized();
        while (currentTime <= timeOfTravel) {
            card.localEuler = Lerp(startRotation, endRotation, step());
            co_await NextFrame{};
        }
        // The faces are exchanged while the card is edge-on, where the change does not show.
        if (half == 0) {
            if (CardDown) CardDown->SetActive(false);
            if (CardUp) CardUp->SetActive(true);
        }
    }
    // Connected last, so a tap during the flight or the turn cannot close the card.
    ConnectTaps();
}

void ShowCard::ConnectTaps() {
    open = true;
    OnClick(tCard, [this] { Next(); });
    OnClick(CardTitle, [this] { Next(); });
    // A card shown again can only be closed; voting, reporting and skipping stay unconnected.
    if (readOnly) return;
    OnClick(Owner().Find("CardChallenge/CardUp/Likes/LikeButton"), [this] { ClickLikeDislike(true); });
    OnClick(Owner().Find("CardChallenge/CardUp/Likes/DislikeButton"), [this] { ClickLikeDislike(false); });
    // Without its writer id a device's reports would pass for every other's.
    if (reportTarget && !GameData::WriterId().empty()) {
        // The flag is cloned as a child of this view, so it goes when the view does.
        Object* flag = GetEngine().GetScenes().Clone(TemplateRef{"templates/ReportFlag"}, &Owner());
        if (auto* report = ComponentOf<ReportCard>(flag)) report->Init(*reportTarget);
        if (flag) PlaceFlagInLandscape(*flag);
    }
    if (!skippable) return;
    // The row is switched on before its button, which would stay invisible inside an inactive
    // parent.
    if (Object* aside = Owner().Find("Aside")) aside->SetActive(true);
    Object* skip = Owner().Find("Aside/SkipButton");
    if (skip) skip->SetActive(true);
    OnClick(skip, [this] { Skip(); });
}

// A landscape window folds the card view's small actions into a column
// beside the card; the flag joins them on the skip row, after the skip
// button (at the row's start when the card cannot be skipped), and its
// thanks line goes under that row.
void ShowCard::PlaceFlagInLandscape(Object& report) {
    Object* aside = Owner().Find("Aside");
    Object* flag = report.Find("Flag");
    if (!aside || !flag) return;
    const auto view = Owner().GetTransform().WorldQuad();
    // Compares the view's width with its height and leaves a portrait or square window alone: 720
    // by 1280 returns here, 1280 by 720 goes on.
    if (view.corner[1].x - view.corner[0].x <= view.corner[3].y - view.corner[0].y) return;
    const auto row = aside->GetTransform().WorldQuad();
    const auto own = flag->GetTransform().WorldQuad();
    // The gap is 16 canvas units, scaled to match the world coordinates used below.
    const float gap = 16 * flag->GetTransform().CanvasScale();
    float left = row.corner[0].x;
    if (const Object* skip = skippable ? aside->Find("SkipButton") : nullptr)
        left = skip->GetTransform().WorldQuad().corner[1].x + gap;
    const float y = aside->GetTransform().WorldCenter().y;
    // Half the flag's width is added to get from its left edge to its middle: a left edge at 100
    // and a width of 60 give 130.
    flag->GetTransform().SetWorldPosition({left + (own.corner[1].x - own.corner[0].x) / 2, y, 0});
    // The thanks line under the row, as wide as the column.
    if (Object* note = report.Find("Note")) {
        auto& t = note->GetTransform();
        t.sizeDelta.x = aside->GetTransform().RectSize().x;
        // Starts from the row's lower edge. The note's height is in canvas units, so it is scaled
        // before being halved: 40 units at a scale of 2 put its middle 40 below this line.
        const float below = row.corner[3].y + gap;
        t.SetWorldPosition(
            {aside->GetTransform().WorldCenter().x, below + t.RectSize().y * t.CanvasScale() / 2, 0});
    }
}

void ShowCard::ClickLikeDislike(bool bLike) {
    // A second tap can arrive after the card has closed; the check keeps it from sending another
    // vote.
    if (closed) return;
    // The vote is sent without waiting for an answer, so a slow server does not hold the card
    // open.
    Special::SendEventDiv(net::ContentServer(GetEngine()),
                          bLike ? net::LikeStatement(statementId) : net::DislikeStatement(statementId));
    Next();
}

void ShowCard::Skip() {
    if (closed || !skippable) return;
    // Set before Next, which calls onClosed, so the listener can already tell a skip from an
    // ordinary close.
    skipped = true;
    Special::SendEventDiv(net::ContentServer(GetEngine()), net::SkipStatement(statementId));
    Next();
}

void ShowCard::RateUs() {
    if (closed) return;
    const std::string url = GameData::GetAppUrl();
    if (url.empty()) {
        // GameData has logged why; the card stays, so the group can close it.
        GetEngine().GetLog().Write("Rate us: the store page is not configured; nothing opened");
        return;
    }
    // Recorded only once there is a page to open, so a missing address leaves the setting
    // untouched.
    GetEngine().GetSettings().SetInt("showratedare", 1);
    GetEngine().GetSystem().OpenUrl(url);
    Next();
}

void ShowCard::Next() {
    if (closed) return;
    // Set before the callback, so a call that comes back into Next from there returns at once. The
    // listener runs before Destroy and still finds the view in place.
    closed = true;
    if (onClosed) onClosed();
    Owner().Destroy();
}
