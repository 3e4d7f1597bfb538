// The game-over ranking: every player's points become sips (half the points,
// rounded up) and the screen shows one sip amount a page, its players below
// it in roster order. Under a table's sip cap the pages are of the capped
// sips, and a row says when the cap held sips back; a player who does not
// drink is on the page of the sips their points make, marked so, with their
// points. Next and previous walk the ring of amounts 0 to 5,
// skipping amounts nobody has; back and new game both lead to the pack
// screen, where the same group can play again. Until the group pages on, the
// first page offers to take back the last card's confirmation.
#pragma once

#include <optional>
#include <string>

#include "app/data/SavedGame.h"

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace PlayerClass {
class Player;
}
namespace engine {
class Object;
class ScrollView;
class Text;
}  // namespace engine

class GameOverManager : public engine::Component {
public:
    static constexpr const char* TypeName = "GameOverManager";
    static void DescribeFields(engine::FieldList<GameOverManager>& f) {
        f.Add("drinkIcon", &GameOverManager::drinkIcon);
        f.Add("noDrinkIcon", &GameOverManager::noDrinkIcon);
        f.Add("softIcon", &GameOverManager::softIcon);
        f.Add("softNoneIcon", &GameOverManager::softNoneIcon);
        f.Add("currentDot", &GameOverManager::currentDot);
        f.Add("otherDot", &GameOverManager::otherDot);
    }

    // The pack screen, where back and new game lead.
    static constexpr const char* LevelScene = "Level";
    // Where the undo goes back to.
    static constexpr const char* GameScene = "Gameplay";
    // Amounts run 0 .. RingSize - 1 and wrap.
    static constexpr int RingSize = 6;

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;

    void NextPanel();
    void PreviousPanel();
    void ShowPlayer();
    static int ConvertPointToSips(int val);
    // What a ranking row reads: the name, and its mark (if shown) after " · ".
    static std::string RowReads(const engine::Object& row);
    // The page a player is on: their sips, under the cap if there is one.
    int SipsOf(const PlayerClass::Player& p) const;
    // What a row says under the name: the cap reached or not drinking with
    // the points; empty when neither applies.
    std::string MarkText(const PlayerClass::Player& p);
    void ResetPlayerList();
    void InstantPlayer(const PlayerClass::Player& p);
    void Back();

    // Back to the last dashboard of the game, as it was before its
    // confirmation; offered once, on the page the ranking opens with.
    void UndoLastAnswer();

    // The amount on show; -1 while no page has an amount (nobody to rank).
    int SipsShown() const { return hasPage ? iSipsShow : -1; }

private:
    // Steps iSipsShow along the ring by direction (+1 or -1) until some player
    // has that amount; false, leaving an empty page, when nobody has any.
    bool Seek(int direction);
    bool AnyPlayerHas(int sips) const;
    void ShowDrinks();
    void ShowPageDots();
    void OfferUndo(const engine::Object& result);
    void WithdrawUndo();
    // The game kept for the ranking's undo, once the undo can no longer come.
    void ForgetKeptGame();

    engine::Object* parent = nullptr;
    engine::Object* child = nullptr;
    engine::Text* sipAmountText = nullptr;
    engine::ScrollView* list = nullptr;
    engine::Object* scrollbar = nullptr;  // shown while the page's rows do not all fit
    engine::Object* drinks = nullptr;
    engine::Object* pageDots = nullptr;
    int iSipsShow = 0;
    bool hasPage = false;
    std::optional<SavedGame> undo;
    engine::Object* undoButton = nullptr;
    int sipCap = 0;

    // Sprites of the page's picture: one drink per sip, or the no-drink sign
    // for the amount 0.
    std::string drinkIcon = "UI/Icons/Drink";
    std::string noDrinkIcon = "UI/Icons/Star";
    // Soft mode counts forfeits, not sips: no drink is pictured.
    std::string softIcon = "UI/Icons/Star";
    std::string softNoneIcon = "UI/Icons/Tick";
    // The page dots' colours: the page on show, the others.
    engine::Color currentDot{1, 0.788f, 0.29f, 1};
    engine::Color otherDot{1, 1, 1, 0.3f};
};
