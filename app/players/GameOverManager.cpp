// Paging of the ranking and the rows of a page.
#include "app/players/GameOverManager.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "app/data/GameData.h"
#include "app/data/SoftTerm.h"
#include "app/data/TableRules.h"
#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

using engine::Object;

namespace {

constexpr const char* SingularTerm = "GameOver/shooter singular";
constexpr const char* PluralTerm = "GameOver/shooter plural";
// More drinks than this would not fit the row; a game gives at most 4 sips.
constexpr int MaxDrinkIcons = 8;

}  // namespace

using widgets::OnClick;
using widgets::Part;

void GameOverManager::Created() {
    const Object& root = Owner();
    OnClick(root, "safearea/BackButton", [this] { Back(); });
    Object& newGame = Part(root, "safearea/BottomBar/NewGameButton");
    for (Object* bar = newGame.Parent(); bar && bar != &root; bar = bar->Parent()) bar->SetActive(true);
    OnClick(root, "safearea/BottomBar/NewGameButton", [this] { Back(); });

    const Object& result = Part(root, "safearea/Result");
    OnClick(result, "NextButton", [this] { NextPanel(); });
    OnClick(result, "PreviousButton", [this] { PreviousPanel(); });
    parent = &Part(result, "Scroll View/Viewport/Content");
    child = &Part(*parent, "Player");
    child->SetActive(false);
    sipAmountText = Part(result, "SipAmountText").GetComponent<engine::Text>();
    assert(sipAmountText && "SipAmountText lacks its Text");
    list = Part(result, "Scroll View").GetComponent<engine::ScrollView>();
    scrollbar = result.Find("Scrollbar");
    pageDots = result.Find("PageDots");
    if (pageDots) {
        if (Object* dot = pageDots->Find("Dot")) dot->SetActive(false);
    }
    OfferUndo(result);
    drinks = result.Find("Drinks");
    if (drinks) {
        if (Object* icon = drinks->Find("Drink")) icon->SetActive(false);
    }
}

void GameOverManager::Started() {
    sipCap = table_rules::Read(GetEngine().GetSettings()).sipCap;
    iSipsShow = 0;
    NextPanel();
}

void GameOverManager::Update(float) {
    if (scrollbar && list) scrollbar->SetActive(list->ScrollRange() > 0.5f);
}

int GameOverManager::ConvertPointToSips(int val) {
    return val / 2 + val % 2;
}

int GameOverManager::SipsOf(const PlayerClass::Player& p) const {
    return table_rules::CappedSips(ConvertPointToSips(p.point), sipCap);
}

bool GameOverManager::AnyPlayerHas(int sips) const {
    const auto& players = GameData::PlayersList();
    return std::any_of(players.begin(), players.end(),
                       [this, sips](const auto& p) { return p && SipsOf(*p) == sips; });
}

std::string GameOverManager::RowReads(const Object& row) {
    std::string reads;
    const Object* name = row.Find("Text");
    if (const auto* text = name ? name->GetComponent<engine::Text>() : nullptr) reads = text->GetText();
    const Object* mark = row.Find("Mark");
    if (const auto* text = mark && mark->ActiveSelf() ? mark->GetComponent<engine::Text>() : nullptr)
        reads += " · " + text->GetText();
    return reads;
}

std::string GameOverManager::MarkText(const PlayerClass::Player& p) {
    auto& texts = GetEngine().GetLocalization();
    if (p.notDrinking) {
        std::string points = texts.Text("TableRules/points");
        if (auto at = points.find("{points}"); at != std::string::npos)
            points.replace(at, 8, std::to_string(p.point));
        return texts.Text("TableRules/not drinking") + " · " + points;
    }
    if (table_rules::CapReached(ConvertPointToSips(p.point), sipCap))
        return texts.Text("TableRules/cap reached");
    return "";
}

// The walk of the ring as the ranking has always paged; with nobody to rank
// it would never end, so after a whole turn of the ring without a match it
// stops on an empty page.
bool GameOverManager::Seek(int direction) {
    iSipsShow += direction;
    for (int tried = 0; !AnyPlayerHas(iSipsShow); ++tried) {
        if (tried > RingSize) {
            iSipsShow = 0;
            return false;
        }
        iSipsShow += direction;
        if (iSipsShow >= RingSize) iSipsShow = 0;
        if (iSipsShow < 0) iSipsShow = RingSize - 1;
    }
    return true;
}

void GameOverManager::NextPanel() {
    hasPage = Seek(+1);
    ShowPlayer();
}

void GameOverManager::PreviousPanel() {
    hasPage = Seek(-1);
    ShowPlayer();
}

void GameOverManager::ShowPlayer() {
    ResetPlayerList();
    ShowPageDots();
    // Each page starts at its top, whatever the last one was scrolled to.
    if (list) list->SetPosition(1);
    ShowDrinks();
    if (!hasPage) {
        // Nobody to rank: no amount in the header, no rows.
        sipAmountText->SetText("");
        return;
    }
    auto& texts = GetEngine().GetLocalization();
    const char* term = iSipsShow <= 1 ? SingularTerm : PluralTerm;
    sipAmountText->SetText(std::to_string(iSipsShow) + " " + texts.Text(SoftTerm(texts, term)));
    for (const auto& player : GameData::PlayersList()) {
        if (player && SipsOf(*player) == iSipsShow) InstantPlayer(*player);
    }
}

void GameOverManager::ResetPlayerList() {
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        Object* row = parent->Child(i);
        if (row == child) continue;
        // Removal waits for the frame's end; hide the row now so the page
        // never shows two groups at once.
        row->SetActive(false);
        row->Destroy();
    }
}

void GameOverManager::InstantPlayer(const PlayerClass::Player& p) {
    Object& row = GetEngine().GetScenes().Clone(*child, parent);
    row.SetActive(true);
    row.GetTransform().localScale = {1, 1, 1};
    Object* name = row.Find("Text");
    if (auto* label = name ? name->GetComponent<engine::Text>() : nullptr) label->SetText(p.name);
    const std::string mark = MarkText(p);
    Object* markLabel = row.Find("Mark");
    if (mark.empty() || !markLabel || !name) return;
    // The mark on a line of its own under the name, read whole whatever the
    // name's length: the name takes the row's upper part and gives way first.
    if (auto* text = markLabel->GetComponent<engine::Text>()) text->SetText(mark);
    markLabel->SetActive(true);
    name->GetTransform().anchorMax.y = markLabel->GetTransform().anchorMin.y;
}

void GameOverManager::Back() {
    ForgetKeptGame();
    if (auto loaded = GetEngine().GetScenes().Load(LevelScene); !loaded) {
        GetEngine().GetLog().Write("GameOver: cannot open " + std::string(LevelScene) + ": " +
                                   loaded.ErrorText());
    }
}

void GameOverManager::OfferUndo(const Object& result) {
    undo = GameData::TakeLastAnswerUndo();
    undoButton = Owner().Find("safearea/UndoAnswer");
    if (!undoButton) {
        undo.reset();
        return;
    }
    undoButton->SetActive(undo.has_value());
    OnClick(Owner(), "safearea/UndoAnswer", [this] { UndoLastAnswer(); });
    // The offer belongs to the ranking as it opens: paging on withdraws it.
    for (const char* pager : {"NextButton", "PreviousButton"})
        OnClick(result, pager, [this] { WithdrawUndo(); });
}

void GameOverManager::WithdrawUndo() {
    // Past its first page the game is over for good: a restart offers it no more.
    if (undo) ForgetKeptGame();
    undo.reset();
    if (undoButton) undoButton->SetActive(false);
}

void GameOverManager::ForgetKeptGame() {
    saved_game::Clear(GetEngine().GetFiles(), GetEngine().GetLog());
}

void GameOverManager::UndoLastAnswer() {
    if (!undo) return;
    GameData::RequestGoBack(*std::exchange(undo, std::nullopt));
    if (auto loaded = GetEngine().GetScenes().Load(GameScene); !loaded)
        GetEngine().GetLog().Write("GameOver: cannot go back to the game: " + loaded.ErrorText());
}

void GameOverManager::ShowDrinks() {
    if (!drinks) return;
    Object* icon = drinks->Find("Drink");
    if (!icon) return;
    for (size_t i = 0; i < drinks->ChildCount(); ++i) {
        Object* shown = drinks->Child(i);
        if (shown == icon) continue;
        shown->SetActive(false);
        shown->Destroy();
    }
    if (!hasPage) return;
    const int count = iSipsShow == 0 ? 1 : std::min(iSipsShow, MaxDrinkIcons);
    // The row is as wide as its icons, so the grid centres them under the
    // amount.
    if (auto* grid = drinks->GetComponent<engine::GridLayout>()) {
        const engine::Vec2 cell = grid->GetCellSize();
        const float width = count * cell.x + (count - 1) * grid->GetSpacing().x;
        drinks->GetTransform().SetRectSize({width, drinks->GetTransform().RectSize().y});
    }
    for (int i = 0; i < count; ++i) {
        Object& copy = GetEngine().GetScenes().Clone(*icon, drinks);
        copy.SetName("Drink" + std::to_string(i + 1));
        copy.SetActive(true);
        if (auto* image = copy.GetComponent<engine::Image>()) {
            if (GameData::Soft()) {
                image->SetSprite(iSipsShow == 0 ? softNoneIcon : softIcon);
            } else {
                image->SetSprite(iSipsShow == 0 ? noDrinkIcon : drinkIcon);
            }
        }
    }
}

// One dot per page in the order Next walks them, the page on show in gold,
// so the group sees how many groups there are and where it is.
void GameOverManager::ShowPageDots() {
    if (!pageDots) return;
    Object* dot = pageDots->Find("Dot");
    if (!dot) return;
    for (size_t i = 0; i < pageDots->ChildCount(); ++i) {
        Object* shown = pageDots->Child(i);
        if (shown == dot) continue;
        shown->SetActive(false);
        shown->Destroy();
    }
    int count = 0;
    for (int sips = 0; sips < RingSize; ++sips) {
        if (!AnyPlayerHas(sips)) continue;
        Object& copy = GetEngine().GetScenes().Clone(*dot, pageDots);
        copy.SetName("Dot" + std::to_string(sips));
        copy.SetActive(true);
        if (auto* image = copy.GetComponent<engine::Image>()) {
            image->SetColor(hasPage && sips == iSipsShow ? currentDot : otherDot);
        }
        ++count;
    }
    // A single page needs no dots.
    if (count < 2) {
        for (size_t i = 0; i < pageDots->ChildCount(); ++i) pageDots->Child(i)->SetActive(false);
        return;
    }
    if (auto* grid = pageDots->GetComponent<engine::GridLayout>()) {
        const float width = count * grid->GetCellSize().x + (count - 1) * grid->GetSpacing().x;
        pageDots->GetTransform().SetRectSize({width, pageDots->GetTransform().RectSize().y});
    }
}
