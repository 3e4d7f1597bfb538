// The pack screen ("Level"): five packs switched on and off, the play button
// that stores the packs that are on and opens the game, the teen/adult age
// setting (asked once by the age panel, then flipped by the age button), and
// the buttons that open the custom card editor, the rules panel and the
// table rules panel.
//
// A pack is on exactly when its "MainLight" shows sprPackOn: the screen keeps
// no other record of its toggles, and only Play stores them.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class Image;
class Localize;
class Object;
}  // namespace engine

class LevelManager : public engine::Component {
public:
    static constexpr const char* TypeName = "LevelManager";
    static void DescribeFields(engine::FieldList<LevelManager>& f) {
        f.Add("sprPackOn", &LevelManager::sprPackOn);
        f.Add("sprPackOff", &LevelManager::sprPackOff);
        f.Add("sprPackToggleOn", &LevelManager::sprPackToggleOn);
        f.Add("sprPackToggleOff", &LevelManager::sprPackToggleOff);
        f.Add("packTemplate", &LevelManager::packTemplate);
        f.Add("OwnQuestion_Canvas", &LevelManager::OwnQuestion_Canvas);
        f.Add("HowToPlay_obj", &LevelManager::HowToPlay_obj);
        f.Add("TableRules_obj", &LevelManager::TableRules_obj);
        f.Add("selectage_panel", &LevelManager::selectage_panel);
    }

    static constexpr const char* AgeKey = "AgeSelectedAdult";

    LevelManager() : allpackcount(5) {}

    void Created() override;
    void Started() override;

    void ClickPack(int id);
    bool GetState(int id) const;
    void SetState(int id, bool bState);
    bool HasSelectedGame() const;
    void Play();
    void OpenOwnQuestion();
    void Back();
    void OpenQuestionSign();
    void OpenTableRules();
    void RefreshAgeState();
    void InstantiateSelectAgePanel();
    void ChangeAgeSetting();

    int PackCount() const { return allpackcount; }

private:
    engine::Object* Pack(int id) const;
    void BuildPack(int id, const std::string& name);
    void UpdatePlayButton();

    // The notification scheduler on the app-wide object; null until the
    // engagement screens bring it.
    engine::Object* notification = nullptr;
    engine::Object* PackContainer = nullptr;
    std::string sprPackOn = "UI/LightOn";
    std::string sprPackOff = "UI/LightOff";
    std::string sprPackToggleOn = "UI/ToggleOn";
    std::string sprPackToggleOff = "UI/ToggleOff";
    engine::Button* playButton = nullptr;
    int allpackcount;
    engine::TemplateRef OwnQuestion_Canvas;
    engine::TemplateRef HowToPlay_obj;
    engine::TemplateRef TableRules_obj{"templates/TableRulesPanel"};
    engine::TemplateRef selectage_panel;
    engine::TemplateRef packTemplate;
    engine::Localize* localizeAgeSelcted = nullptr;
    engine::Image* iconPack1 = nullptr;
    engine::Image* iconPack2 = nullptr;
};
