// The main menu's controller: the group's roster (a name field that adds a
// player, rows with a delete button, two gender buttons and a drink mark, and
// a tap on a name that opens the player's panel: rename, move up or down; the
// roster's order is the turn order and the ranking's), the start button
// that leads on to the pack screen once two players are entered, the device's
// writer id, and the footer's rate and contact buttons.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data/Player.h"
#include "app/data/SavedGame.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Button;
class InputField;
class Object;
}  // namespace engine

class PlayerManager : public engine::Component {
public:
    static constexpr const char* TypeName = "PlayerManager";
    static void DescribeFields(engine::FieldList<PlayerManager>& f) {
        f.Add("rowTemplate", &PlayerManager::rowTemplate);
        f.Add("editTemplate", &PlayerManager::editTemplate);
    }

    using PlayerRef = std::shared_ptr<PlayerClass::Player>;

    // The settings key of the writer id, and the data folder file of its
    // second copy.
    static constexpr const char* WriterIdKey = "writerID";
    static constexpr std::string_view WriterIdFileName = "/WriterId.txt";
    static constexpr int WriterIdLength = 19;

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;

    // Makes sure the device has a writer id: the one in the settings, else
    // its copy in WriterIdFileName, else what a settings file kept aside
    // still holds, else a new one of 19 digits 0 to 8; whichever copy is
    // missing or unreadable is written at once.
    void WriterId();
    void InstantPlayer();
    void ShowPlayer(const PlayerRef& p);
    void SetPlayerSexColor(const PlayerRef& p);
    void SelectSex(const PlayerRef& p, bool bMale);
    // Marks the player as drinking or not; the players file keeps it.
    void ToggleDrinking(const PlayerRef& p);
    void ShowDrinking(const PlayerRef& p);
    void Delete(const PlayerRef& p);
    // The player's own panel over the roster; one at a time.
    void OpenEditor(const PlayerRef& p);
    void CloseEditor();
    // A name of blanks only keeps the old one.
    void Rename(const PlayerRef& p, const std::string& name);
    // One place up (step -1) or down (+1); nothing past either end.
    void Move(const PlayerRef& p, int step);
    // Adds the typed name; a full roster (GameData::MaxPlayers) takes no more.
    void AddPlayer();
    void SavePlayerListFunction();
    void ClickPlay();
    // Escape on the desktop's main menu: asks whether to close the game.
    void AskToQuit();
    // "Resume the game": the game scene continues the kept game.
    void ClickResume();
    void ChangeScene(const std::string& scenename);

    // The footer's rate and contact buttons and the rate prompt check.
    void RateUs();
    void ContactUs();
    void ShowNativeRate();
    static std::string MyEscapeURL(std::string_view url);

    // A fresh writer id from a generator seeded by the system's entropy
    // source (never the clock, never the game's seeded random numbers).
    static std::string MakeWriterId();

private:
    engine::Object* RowOf(const PlayerClass::Player* p) const;
    // The name field takes names while there is room, and says the roster
    // is full once there is none.
    void ShowRoom();
    // The resume button shows while the kept game is of today and of this
    // roster; the roster's list gives up the button's height meanwhile.
    void ShowResume();
    void FitRosterAboveResume();
    // The editor's move buttons answer only where there is a place to go.
    void ShowMoves(const PlayerRef& p);

    engine::TemplateRef rowTemplate;
    engine::TemplateRef editTemplate{"templates/PlayerEditPanel"};
    engine::Object* editor = nullptr;
    engine::Object* rectPlayerContainer = nullptr;
    engine::Object* rectPlayer = nullptr;
    engine::InputField* fieldNewPlayer = nullptr;
    engine::Button* startButton = nullptr;
    engine::Color colDisabled{0.3f, 0.3f, 0.3f, 1};
    engine::Color colMale;
    engine::Color colFemale;
    // Each row stays bound to its own record, also when names repeat.
    std::vector<std::pair<const PlayerClass::Player*, engine::Object*>> rows;
    int rowsMade = 0;
    bool refocusField = false;
    std::optional<SavedGame> keptGame;
    engine::Object* resumeButton = nullptr;
    engine::Object* playersBox = nullptr;
    std::optional<float> playersBoxHeight;  // the layout's, taken while the list is stretched
};
