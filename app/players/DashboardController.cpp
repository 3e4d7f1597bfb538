// Rows, marks, the submit label, scoring and the first-use tips of the
// round-5 dashboard.
#include "app/players/DashboardController.h"

#include <cassert>
#include <string_view>

#include "app/data/GameData.h"
#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localize.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

using engine::Object;
using PlayerPtr = std::shared_ptr<PlayerClass::Player>;

namespace {

constexpr const char* NobodyTerm = "Gameplay/nobody";
constexpr const char* NextTerm = "Gameplay/next";
constexpr const char* EverybodyTerm = "Gameplay/everybody";
// Paths looked up from the dashboard's own object, both when the tips are shown and when they are
// removed unseen.
constexpr const char* FirstTip = "1st_tips_obj";
constexpr const char* SecondTip = "2nd_tips_obj";
constexpr const char* NoPointsTerm = "Dashboard/no points";
constexpr const char* PointTerm = "Dashboard/point";
constexpr const char* PointsTerm = "Dashboard/points";
// PointsText swaps this marker in the translated term for the number, so a translation may put the
// number wherever its grammar wants it.
constexpr std::string_view PointsPlaceholder = "{points}";
// The points label is a little quieter than the name beside it.
constexpr float PointsAlpha = 0.8f;

}  // namespace

using widgets::ButtonOf;
using widgets::Part;

// The order matters: the hidden template row must be known before InstantPlayer clones it, and
// both the rows and the submit label must exist before DisplayButtonText reads the marks and
// writes the label.
void DashboardController::Created() {
    const Object& root = Owner();
    ParentObj = &Part(root, "Card/Scroll View_player/Viewport/Content");
    ChildObj = &Part(*ParentObj, "Player");
    ChildObj->SetActive(false);

    card = &Part(root, "Card");
    scrollbar = root.Find("Card/Scrollbar");
    if (Object* view = root.Find("Card/Scroll View_player")) list = view->GetComponent<engine::ScrollView>();
    // The heading stays hidden until whoever opens the dashboard passes a statement.
    ShowStatement({});
    // Puts the panel at its starting scale of 0.9 at once, so it is not seen at full size before
    // it starts to grow.
    Update(0);

    Object& submit = Part(root, "Card/submit_btn");
    ButtonOf(submit).AddListener([this] { Submit(); });
    submitLabel = submit.GetComponentInChildren<engine::Text>();
    assert(submitLabel && "submit_btn lacks its label");
    submitTerm = submitLabel->Owner().GetComponent<engine::Localize>();

    InstantPlayer();
    DisplayButtonText();

    if (!GetEngine().GetSettings().HasKey(TipsShownKey)) {
        ShowTips();
    } else {
        // With the key present neither tip is wanted, so both go; each is hidden first because
        // removal waits for the frame's end.
        for (const char* tip : {FirstTip, SecondTip}) {
            if (Object* shown = root.Find(tip)) {
                shown->SetActive(false);
                shown->Destroy();
            }
        }
    }
}

void DashboardController::ShowStatement(const std::string& statement) {
    if (Object* label = Owner().Find("Card/Statement")) {
        label->SetActive(!statement.empty());
        if (auto* text = label->GetComponent<engine::Text>()) text->SetText(statement);
    }
}

void DashboardController::Update(float deltaSeconds) {
    // Stands before the early return because the scrollbar must follow the list for as long as the
    // panel is open, not just while it grows.
    if (scrollbar && list) scrollbar->SetActive(list->ScrollRange() > 0.5f);
    if (shownSeconds >= AppearSeconds) return;
    shownSeconds += deltaSeconds;
    const float t = engine::Clamp01(shownSeconds / AppearSeconds);
    // Eases out, fast at first and slow at the end: after 0.1 of the 0.2 seconds t is 0.5, the
    // eased part 0.75 and the scale 0.975.
    const float grown = engine::Lerp(0.9f, 1.0f, 1 - (1 - t) * (1 - t));
    card->GetTransform().localScale = {grown, grown, 1};
}

void DashboardController::InstantPlayer() {
    for (const auto& player : GameData::PlayersList()) {
        if (player) ShowPlayer(player);
    }
}

// Needs a player that is not null, which InstantPlayer checks before calling.
void DashboardController::ShowPlayer(const PlayerPtr& p) {
    Object& row = GetEngine().GetScenes().Clone(*ChildObj, ParentObj);
    // Unique names, so a row can be found (and tapped) by its path.
    row.SetName("Player" + std::to_string(rows.size() + 1));
    row.SetActive(true);
    row.GetTransform().localScale = {1, 1, 1};
    if (Object* label = row.Find("Text")) {
        if (auto* text = label->GetComponent<engine::Text>()) text->SetText(p->name);
    }
    if (Object* label = row.Find("Points")) {
        if (auto* text = label->GetComponent<engine::Text>()) text->SetText(PointsText(p->point));
    }
    // Must come before SetPlayerState below, which finds the row through this list and would
    // otherwise leave the new row without its unmarked look.
    rows.push_back({p, &row});
    // The listener holds the player weakly, so a row does not keep a record alive, and a tap after
    // the record is gone does nothing.
    std::weak_ptr<PlayerClass::Player> bound = p;
    ButtonOf(row).AddListener([this, bound] {
        if (auto player = bound.lock()) ClickPlayer(player);
    });
    SetPlayerState(p, false);
}

// Matches by record, not by name. The pointer returned goes into the vector, so it holds only
// until another row is added.
const DashboardController::Row* DashboardController::RowOf(const PlayerPtr& p) const {
    // Without this check a null player would match the first row whose record has expired, since
    // both compare as null.
    if (!p) return nullptr;
    for (const auto& row : rows) {
        if (row.player.lock() == p) return &row;
    }
    return nullptr;
}

void DashboardController::ClickPlayer(const PlayerPtr& p) {
    if (!RowOf(p)) return;
    SetPlayerState(p, !PlayerState(p));
    DisplayButtonText();
    // Comes last, so a listener that reads the marks already finds the new one.
    if (onMarked) onMarked();
}

bool DashboardController::PlayerState(const PlayerPtr& p) const {
    const Row* row = RowOf(p);
    if (!row) return false;
    // A row without an Image cannot show a mark, so it counts as unmarked.
    const auto* image = row->object->GetComponent<engine::Image>();
    return image && image->GetSprite() == sprOn;
}

// Changes the look alone: the submit label and onMarked are left to the caller, as ClickPlayer
// does.
void DashboardController::SetPlayerState(const PlayerPtr& p, bool state) {
    const Row* row = RowOf(p);
    if (!row) return;
    if (auto* image = row->object->GetComponent<engine::Image>()) image->SetSprite(state ? sprOn : sprOff);
    if (Object* label = row->object->Find("Text")) {
        if (auto* text = label->GetComponent<engine::Text>()) text->SetColor(state ? colon : coloff);
    }
    if (Object* label = row->object->Find("Points")) {
        engine::Color ink = state ? colon : coloff;
        ink.a *= PointsAlpha;
        if (auto* text = label->GetComponent<engine::Text>()) text->SetColor(ink);
    }
}

std::string DashboardController::PointsText(int points) const {
    // Nought takes the plural in English and the singular in French: a term of its own.
    const char* term = points == 0 ? NoPointsTerm : points == 1 ? PointTerm : PointsTerm;
    std::string text = GetEngine().GetLocalization().Text(term);
    // A translation without the marker is shown as it stands.
    if (const auto at = text.find(PointsPlaceholder); at != std::string::npos) {
        text.replace(at, PointsPlaceholder.size(), std::to_string(points));
    }
    return text;
}

void DashboardController::DisplayButtonText() {
    // Both flags start true and each player can only clear them. With one of three marked both end
    // false, giving the "next" term; with no players both stay true, and "nobody" wins because it
    // is tested first.
    bool nobodyMarked = true;
    bool everybodyMarked = true;
    for (const auto& player : GameData::PlayersList()) {
        const bool marked = player && PlayerState(player);
        nobodyMarked = nobodyMarked && !marked;
        everybodyMarked = everybodyMarked && marked;
    }
    const char* term = nobodyMarked ? NobodyTerm : everybodyMarked ? EverybodyTerm : NextTerm;
    if (submitTerm) {
        submitTerm->SetTerm(term);
    } else {
        submitLabel->SetText(GetEngine().GetLocalization().Text(term));
    }
}

void DashboardController::Submit() {
    // The removal waits for the frame's end: a second tap in the same frame
    // must not score the card twice.
    if (submitted) return;
    submitted = true;
    // Scoring comes before onAnswered, so the game sees the new points when it decides whether to
    // go on. The marks are read from the rows, which must still exist here.
    for (const auto& player : GameData::PlayersList()) {
        if (player && PlayerState(player)) player->point += 1;
    }
    if (onAnswered) {
        onAnswered();
    } else {
        GetEngine().GetLog().Write("Dashboard: no game session to tell that the card was answered");
    }
    Owner().Destroy();
}

// The tips form a chain: a tap on the first opens the second, and a tap on that ends them. The key
// is written only at the end, so a group that leaves halfway starts again from the first tip.
void DashboardController::ShowTips() {
    Object& tip = Part(Owner(), FirstTip);
    tip.SetActive(true);
    ButtonOf(tip).AddListener([this] { ShowSecondTips(); });
}

void DashboardController::ShowSecondTips() {
    Object& first = Part(Owner(), FirstTip);
    ButtonOf(first).RemoveAllListeners();
    first.SetActive(false);
    first.Destroy();
    Object& second = Part(Owner(), SecondTip);
    second.SetActive(true);
    ButtonOf(second).AddListener([this] { TipsEnd(); });
}

void DashboardController::TipsEnd() {
    Object& second = Part(Owner(), SecondTip);
    ButtonOf(second).RemoveAllListeners();
    second.SetActive(false);
    second.Destroy();
    // Created asks only whether the key exists, so it is its presence that counts there, not the
    // 1.
    GetEngine().GetSettings().SetInt(TipsShownKey, 1);
}
