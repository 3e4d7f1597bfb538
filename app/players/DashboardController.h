// The round-5 answer dashboard: after every card of the last round the group
// marks the players who did what the card said, then confirms. Each marked
// player scores a point; after the round's last card the confirmation ends
// the game. A row's mark lives in its look and nowhere else: a row is marked
// exactly when it shows sprOn. The first dashboards explain themselves with
// two tips until the group has tapped through both. Each row also shows its
// player's points so far, scored by the cards answered before this one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace PlayerClass {
class Player;
}
namespace engine {
class Localize;
class Object;
class ScrollView;
class Text;
}  // namespace engine

class DashboardController : public engine::Component {
public:
    static constexpr const char* TypeName = "DashboardController";
    static void DescribeFields(engine::FieldList<DashboardController>& f) {
        f.Add("sprOn", &DashboardController::sprOn);
        f.Add("sprOff", &DashboardController::sprOff);
        f.Add("colon", &DashboardController::colon);
        f.Add("coloff", &DashboardController::coloff);
    }

    // Present once both first-use tips have been tapped away.
    static constexpr const char* TipsShownKey = "Round5TipsShown";

    // How long the panel takes to grow into place when it opens; taps work
    // meanwhile.
    static constexpr float AppearSeconds = 0.2f;

    void Created() override;
    void Update(float deltaSeconds) override;

    // Heads the panel with the card the group answers (its start when long).
    void ShowStatement(const std::string& statement);

    void InstantPlayer();
    void ShowPlayer(const std::shared_ptr<PlayerClass::Player>& p);
    void ClickPlayer(const std::shared_ptr<PlayerClass::Player>& p);
    bool PlayerState(const std::shared_ptr<PlayerClass::Player>& p) const;
    void SetPlayerState(const std::shared_ptr<PlayerClass::Player>& p, bool state);
    void DisplayButtonText();
    void Submit();
    void ShowTips();
    void ShowSecondTips();
    void TipsEnd();

    // Raised by the confirmation, after the marked players have scored; the
    // game that opened the dashboard decides whether the game is over.
    std::function<void()> onAnswered;
    // Raised after every change of a mark, so the game can keep the marks.
    std::function<void()> onMarked;
    // Whether the confirmation has been given (the panel goes at the frame's end).
    bool Answered() const { return submitted; }

    engine::Object* ParentObj = nullptr;
    engine::Object* ChildObj = nullptr;
    std::string sprOn = "UI/RowOn";
    std::string sprOff = "UI/RowOff";
    engine::Color colon{0.118f, 0.102f, 0.18f, 1};
    engine::Color coloff{1, 1, 1, 1};

private:
    // A row stays bound to the record it was made for, so two players of the
    // same name keep their own marks.
    struct Row {
        std::weak_ptr<PlayerClass::Player> player;
        engine::Object* object = nullptr;
    };
    const Row* RowOf(const std::shared_ptr<PlayerClass::Player>& p) const;
    // "3 pts": a row's points so far, beside the name.
    std::string PointsText(int points) const;

    std::vector<Row> rows;
    engine::Object* card = nullptr;
    float shownSeconds = 0;
    // Shown while the rows do not all fit: the list scrolls.
    engine::Object* scrollbar = nullptr;
    engine::ScrollView* list = nullptr;
    engine::Text* submitLabel = nullptr;
    engine::Localize* submitTerm = nullptr;
    bool submitted = false;
};
