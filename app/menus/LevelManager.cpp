// The pack screen's controller.
#include "app/menus/LevelManager.h"

#include <algorithm>

#include "app/data/CardKind.h"
#include "app/data/GameData.h"
#include "app/menus/SelectAgePanelManage.h"
#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localize.h"

using engine::Object;
using widgets::OnClick;
using widgets::PartOf;

namespace {
constexpr const char* kPackList = "safearea/Pack_Container/Scroll View/Viewport/Content";
// MainLight also holds the pack's state, which GetState reads back; the other lights only follow
// it.
constexpr const char* kLights[] = {"MainLight", "Light1", "Light2"};

void LoadScene(engine::Engine& engine, const std::string& name) {
    if (auto loaded = engine.GetScenes().Load(name); !loaded) {
        engine.GetLog().Write("Scene " + name + " failed to load: " + loaded.ErrorText());
    }
}
}  // namespace

// The saved selection is loaded first because the tiles' states are set from it below. The header
// and settings buttons are wired before the pack list is looked up, so they get their listeners
// even when the list isn't found.
void LevelManager::Created() {
    GameData::LoadPackSelected();
    // May be null; RefreshAgeState checks it before use.
    notification = GetEngine().GetScenes().Persistent().Find("Notification");

    const Object& root = Owner();
    OnClick(root, "safearea/back_btn", [this] { Back(); });
    OnClick(root, "safearea/HeaderBackground/play_btn", [this] { Play(); });
    OnClick(root, "safearea/settings/Tuto_btn", [this] { OpenQuestionSign(); });
    OnClick(root, "safearea/settings/TableRules_btn", [this] { OpenTableRules(); });
    OnClick(root, "safearea/settings/age_select_btn", [this] { ChangeAgeSetting(); });
    playButton = PartOf<engine::Button>(root, "safearea/HeaderBackground/play_btn");
    localizeAgeSelcted = PartOf<engine::Localize>(root, "safearea/settings/age_select_btn/age_selected_tmp");
    PackContainer = root.Find(kPackList);
    if (!PackContainer) return;

    // The tiles come from one template, so the five packs and the custom
    // button look alike and differ only in their art and texts.
    for (int id = 0; id < allpackcount; ++id) BuildPack(id, "pack_" + std::to_string(id));
    // Another group's cards, once this device added their code: a choice of
    // its own beside the packs, which the content query never names.
    if (!GameData::SharedCode().empty()) BuildPack(kSharedMode, "pack_shared");
    BuildPack(-2, "pack_custom");
    // Kept for Started, which replaces the art of these two packs when GameData::Soft() is true.
    if (Object* one = Pack(1)) iconPack1 = PartOf<engine::Image>(*one, "Art");
    if (Object* two = Pack(2)) iconPack2 = PartOf<engine::Image>(*two, "Art");

    const auto& selected = GameData::PackSelected();
    bool anyOn = false;
    for (int id = 0; id < allpackcount; ++id) {
        OnClick(*PackContainer, "pack_" + std::to_string(id), [this, id] { ClickPack(id); });
        // Saved ids outside 0 to allpackcount - 1 match no tile here and are ignored.
        const bool on = std::find(selected.begin(), selected.end(), id) != selected.end();
        SetState(id, on);
        anyOn = anyOn || on;
    }
    // Pack 0 is the default, so there is something to play on the first visit. The shared pack
    // isn't counted: with it alone saved as on, pack 0 is switched on as well.
    if (!anyOn) SetState(0, true);
    if (Object* shared = PackContainer->Find("pack_shared")) {
        OnClick(shared, [this] { ClickPack(kSharedMode); });
        SetState(kSharedMode, GameData::SharedOn());
    }
    OnClick(*PackContainer, "pack_custom", [this] { OpenOwnQuestion(); });
    // Has to come after the states are set, since it reads them back from the tiles.
    UpdatePlayButton();
}

// Makes one tile and gives it the name by which Pack and the click wiring find it later. A tile
// already in the layout under that name is left as it is, with its own art and texts.
void LevelManager::BuildPack(int id, const std::string& name) {
    if (PackContainer->Find(name)) return;  // a layout may place its own
    if (!packTemplate) return;
    Object* tile = GetEngine().GetScenes().Clone(packTemplate, PackContainer);
    if (!tile) return;
    tile->SetName(name);
    const std::string mode = std::to_string(id);
    if (auto* art = PartOf<engine::Image>(*tile, "Art")) art->SetSprite("AppElements/Cards/Pack" + mode);
    // Id 3 gives "Level/pack3" for the title and "Level/pack3desc" for the description. The shared
    // id is tested first, so its term doesn't depend on its sign.
    const std::string term = id == kSharedMode ? "Level/shared"
                             : id < 0          ? "Level/custom"
                                               : "Level/pack" + mode;
    if (auto* title = PartOf<engine::Localize>(*tile, "Name")) title->SetTerm(term);
    if (auto* about = PartOf<engine::Localize>(*tile, "Description")) about->SetTerm(term + "desc");
    if (id == kCustomMode) {
        // The custom button opens the editor; it has no on and off.
        for (const char* light : kLights) {
            if (Object* o = tile->Find(light)) o->SetActive(false);
        }
        if (Object* state = tile->Find("State")) state->SetActive(false);
        if (Object* pen = tile->Find("Pen")) pen->SetActive(true);
    }
}

// With an age group stored, it is applied at once; otherwise the panel asks for one, and its
// answer ends in the same RefreshAgeState.
void LevelManager::Started() {
    if (GameData::Soft()) {
        if (iconPack1) iconPack1->SetSprite("AppElements/Cards/Pack1Soft");
        if (iconPack2) iconPack2->SetSprite("AppElements/Cards/Pack2Soft");
    }
    if (GetEngine().GetSettings().HasKey(AgeKey)) {
        RefreshAgeState();
    } else {
        InstantiateSelectAgePanel();
    }
}

// The only place that turns an id into a tile for the state methods. Numbered packs and the shared
// one are found, but the custom tile is not: its id -2 would look for "pack_-2", while the tile is
// named "pack_custom". Null when the list or the tile isn't there.
Object* LevelManager::Pack(int id) const {
    if (!PackContainer) return nullptr;
    return PackContainer->Find(id == kSharedMode ? std::string("pack_shared") : "pack_" + std::to_string(id));
}

// No separate flag is kept: a pack is on when its MainLight shows sprPackOn. The on and off
// sprites must therefore differ, and any other code that changes that sprite changes the
// selection. A pack without a tile or without that image reads as off.
bool LevelManager::GetState(int id) const {
    Object* pack = Pack(id);
    if (!pack) return false;
    const auto* light = PartOf<engine::Image>(*pack, "MainLight");
    return light && light->GetSprite() == sprPackOn;
}

// Setting MainLight's sprite is what records the state; the other lights, the toggle and the art's
// colour only display it. Each part is optional, but without MainLight the pack can never read as
// on.
void LevelManager::SetState(int id, bool bState) {
    Object* pack = Pack(id);
    if (!pack) return;
    for (const char* light : kLights) {
        if (auto* image = PartOf<engine::Image>(*pack, light))
            image->SetSprite(bState ? sprPackOn : sprPackOff);
    }
    if (auto* state = PartOf<engine::Image>(*pack, "State")) {
        state->SetSprite(bState ? sprPackToggleOn : sprPackToggleOff);
    }
    // Beyond the lights, a pack that is off fades, so the choice reads at a
    // glance and not by a light's colour alone.
    if (auto* art = PartOf<engine::Image>(*pack, "Art")) {
        art->SetColor(bState ? engine::Color{1, 1, 1, 1} : engine::Color{0.55f, 0.55f, 0.6f, 0.8f});
    }
}

// Counts the numbered packs only, so the shared pack alone doesn't enable the play button.
bool LevelManager::HasSelectedGame() const {
    for (int id = 0; id < allpackcount; ++id) {
        if (GetState(id)) return true;
    }
    return false;
}

void LevelManager::UpdatePlayButton() {
    if (playButton) playButton->SetInteractable(HasSelectedGame());
}

// The tile is switched first, because UpdatePlayButton reads the new state from it.
void LevelManager::ClickPack(int id) {
    SetState(id, !GetState(id));
    UpdatePlayButton();
}

void LevelManager::Play() {
    // Checked here as well as through the button's interactable state, so no empty selection is
    // saved whatever calls this.
    if (!HasSelectedGame()) return;
    std::vector<int> packs;
    for (int id = 0; id < allpackcount; ++id) {
        if (GetState(id)) packs.push_back(id);
    }
    GameData::SetPackSelected(std::move(packs));
    // Saved before the scene is loaded, so the selection is stored by the time Gameplay starts.
    // The ids are in ascending order, not in the order they were tapped.
    GameData::SavePackSelected();
    // Without a shared tile the stored choice is left alone rather than overwritten with off.
    if (Pack(kSharedMode)) GameData::SetSharedOn(GetState(kSharedMode));
    LoadScene(GetEngine(), "Gameplay");
}

void LevelManager::OpenOwnQuestion() {
    GetEngine().GetScenes().Clone(OwnQuestion_Canvas);
}

void LevelManager::Back() {
    LoadScene(GetEngine(), "MainMenu");
}

void LevelManager::OpenTableRules() {
    GetEngine().GetScenes().Clone(TableRules_obj);
}

void LevelManager::OpenQuestionSign() {
    GetEngine().GetScenes().Clone(HowToPlay_obj);
}

// Brings the label, the game data and the notification object in line with the stored setting, so
// callers must write the setting first. Only 1 means adult; a missing key or another value counts
// as teen.
void LevelManager::RefreshAgeState() {
    const bool adult = GetEngine().GetSettings().GetInt(AgeKey, 0) == 1;
    if (localizeAgeSelcted) localizeAgeSelcted->SetTerm(adult ? "Level/adult" : "Level/teen");
    GameData::SetAdultIsOn(adult);
    // Tested last, so the label and the game data are updated even when there is no object to
    // switch on.
    if (!notification) {
        GetEngine().GetLog().Write("RefreshAgeState: no notification scheduler to switch on");
        return;
    }
    notification->SetActive(true);
}

void LevelManager::InstantiateSelectAgePanel() {
    Object* panel = GetEngine().GetScenes().Clone(selectage_panel);
    auto* manage = panel ? panel->GetComponent<SelectAgePanelManage>() : nullptr;
    // Nothing is stored in this case, so AgeKey stays unset and the next visit to the screen asks
    // again.
    if (!manage) return;
    // The callback uses this component, which must still exist when the answer comes. AgeKey is
    // written only then, so leaving without an answer stores nothing here.
    manage->ShowPanel([this](bool isAdult) {
        auto& settings = GetEngine().GetSettings();
        settings.SetInt(AgeKey, isAdult ? 1 : 0);
        GetEngine().GetLog().Write("AgeSelectedAdult : " + std::to_string(settings.GetInt(AgeKey)));
        RefreshAgeState();
    });
}

void LevelManager::ChangeAgeSetting() {
    GetEngine().GetLog().Write("Switch age");
    auto& settings = GetEngine().GetSettings();
    // Flips between 1 and 0. With no stored value the default 0 counts as teen, so the first tap
    // gives adult.
    settings.SetInt(AgeKey, settings.GetInt(AgeKey, 0) == 1 ? 0 : 1);
    RefreshAgeState();
}
