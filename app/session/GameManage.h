// The game scene's controller: runs one game of five rounds for the stored
// group (rounds, deck, card choice, the card view and the round-5 dashboard).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class GameManage : public engine::Component {
public:
    static constexpr const char* TypeName = "GameManage";
    static void DescribeFields(engine::FieldList<GameManage>& f) {
        f.Add("Round5PlayerPanelTemplate", &GameManage::Round5PlayerPanelTemplate);
    }

    // The live controller; deck cards, the card view, the new-round screen and
    // the dashboard reach the session through it.
    static GameManage* instance;

    void Created() override;
    void OnDestroyed() override;

    // Marks today as a day with a finished game and loads "Gameover".
    void GameOver();

    engine::TemplateRef Round5PlayerPanelTemplate{"templates/Round5PlayerPanel"};
    int round = 0;
    int iChallengeInRoundMax = 0;
    int iChallengeInRoundProgress = 0;
};
