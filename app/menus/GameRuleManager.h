// The rules panel that the pack screen opens from its help button: a
// scrolling text with a go-down control that gives way to a validate control
// once the reader is at the bottom. The validate control and the close
// button remove the panel, so it can be closed also when its text fits.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class GameRuleManager : public engine::Component {
public:
    static constexpr const char* TypeName = "GameRuleManager";
    static void DescribeFields(engine::FieldList<GameRuleManager>& f) {
        f.Add("objValidate", &GameRuleManager::objValidate);
        f.Add("objGoDown", &GameRuleManager::objGoDown);
        f.Add("scroll", &GameRuleManager::scroll);
        f.Add("closeButton", &GameRuleManager::closeButton);
    }

    void Created() override;

    void onValueChaned(float f);
    void GoDown();
    void DestroyPanel();

private:
    engine::ObjectRef objValidate;
    engine::ObjectRef objGoDown;
    engine::ObjectRef scroll;
    engine::ObjectRef closeButton;
};
