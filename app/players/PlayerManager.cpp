// The roster: every add, delete and gender change is saved at once, so the
// group finds its players again at the next start.
#include "app/players/PlayerManager.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string_view>

#include "app/data/GameData.h"
#include "app/engagement/Support.h"
#include "app/widgets/BackKey.h"
#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/task/Time.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Localize.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {
// The drink lit for a player who drinks, faded for one who sits it out.
constexpr engine::Color kDrinking{1, 0.788f, 0.29f, 1};
constexpr engine::Color kNotDrinking{1, 1, 1, 0.25f};
}  // namespace

using engine::Object;
using widgets::OnClick;
using widgets::PartOf;

namespace {
constexpr const char* kListPath = "safearea/players_container/Scroll View";
constexpr const char* kContainerPath = "safearea/players_container/Scroll View/Viewport/Content";
}  // namespace

void PlayerManager::Created() {
    WriterId();

    const Object& root = Owner();
    OnClick(root, "safearea/gamestart_btn", [this] { ClickPlay(); });
    // Shown disabled until two players are in; a tap on it still points at
    // the name field.
    startButton = PartOf<engine::Button>(root, "safearea/gamestart_btn");
    if (startButton) startButton->AddDisabledTapListener([this] { ClickPlay(); });
    OnClick(root, "safearea/resume_btn", [this] { ClickResume(); });
    resumeButton = root.Find("safearea/resume_btn");
    playersBox = root.Find("safearea/players_container");
    OnClick(root, "safearea/footer_container/rate_btn", [this] { RateUs(); });
    OnClick(root, "safearea/footer_container/contactus_btn", [this] { ContactUs(); });

#if !defined(__EMSCRIPTEN__)
    // A page has no quit: there the key does nothing on the main menu.
    if (auto* key = Owner().GetComponent<BackKey>()) key->onBack = [this] { AskToQuit(); };
#endif

    fieldNewPlayer = PartOf<engine::InputField>(root, "safearea/FieldNewPlayer");
    if (fieldNewPlayer) fieldNewPlayer->AddEndEditListener([this](const std::string&) { AddPlayer(); });

    rectPlayerContainer = root.Find(kContainerPath);
    if (!rectPlayerContainer) return;
    rectPlayer = rectPlayerContainer->Find("Player");
    if (!rectPlayer && rowTemplate) {
        // The row's look lives in its own template; the list keeps one hidden
        // copy named "Player" and clones that for every player.
        rectPlayer = GetEngine().GetScenes().Clone(rowTemplate, rectPlayerContainer);
        if (rectPlayer) rectPlayer->SetName("Player");
    }
    if (!rectPlayer) return;
    rectPlayer->SetActive(false);

    colDisabled = {0.3f, 0.3f, 0.3f, 1};
    if (auto* male = PartOf<engine::Image>(*rectPlayer, "male_btn")) colMale = male->GetColor();
    if (auto* female = PartOf<engine::Image>(*rectPlayer, "female_btn")) colFemale = female->GetColor();

    OnClick(*rectPlayerContainer, "addplayer_btn", [this] {
        if (fieldNewPlayer) fieldNewPlayer->Focus();
    });
}

void PlayerManager::Started() {
    GetEngine().GetTime().SetTargetFrameRate(60);
    GameData::LoadPlayer();
    keptGame = saved_game::Load(GetEngine().GetFiles(), GetEngine().GetLog());
    InstantPlayer();
    ShowNativeRate();
}

std::string PlayerManager::MakeWriterId() {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy(),
                       entropy(), entropy(), entropy(), entropy()};
    std::mt19937_64 generator(seed);
    std::uniform_int_distribution<int> digit(0, 8);
    std::string id;
    id.reserve(WriterIdLength);
    for (int i = 0; i < WriterIdLength; ++i) id.push_back(static_cast<char>('0' + digit(generator)));
    return id;
}

namespace {

// A stored writer id as the game has always made them: digits only.
std::optional<std::string> ReadableId(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::string(text);
}

// The id in the settings: a text, or a number written by something that
// took the digits for one (a small one is a setting of its own, a large one
// is kept as it was read).
std::optional<std::string> IdInSettings(const engine::Settings& settings) {
    if (!settings.HasKey(PlayerManager::WriterIdKey)) {
        if (auto kept = settings.KeptJson(PlayerManager::WriterIdKey)) return ReadableId(*kept);
        return std::nullopt;
    }
    if (auto text = ReadableId(settings.GetString(PlayerManager::WriterIdKey))) return text;
    const int number = settings.GetInt(PlayerManager::WriterIdKey, -1);
    return number >= 0 ? ReadableId(std::to_string(number)) : std::nullopt;
}

std::optional<std::string> IdInFile(const engine::DataFolder& files, std::string_view name) {
    if (!files.Exists(name)) return std::nullopt;
    auto text = files.ReadText(name);
    if (!text) return std::nullopt;
    std::string_view id = text.Value();
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.remove_suffix(1);
    return ReadableId(id);
}

// What a settings file that could not be read still says about the id: the
// member's digits, quoted or not, when they survived.
std::optional<std::string> IdInBadSettings(const engine::DataFolder& files) {
    const std::string name = std::string(engine::Settings::kFileName) + ".bad";
    if (!files.Exists(name)) return std::nullopt;
    auto text = files.ReadText(name);
    if (!text) return std::nullopt;
    const std::string key = std::string("\"") + PlayerManager::WriterIdKey + "\"";
    const std::string& all = text.Value();
    const size_t at = all.find(key);
    if (at == std::string::npos) return std::nullopt;
    size_t i = at + key.size();
    auto skipSpaces = [&] {
        while (i < all.size() && (all[i] == ' ' || all[i] == '\t' || all[i] == '\n' || all[i] == '\r')) ++i;
    };
    skipSpaces();
    if (i >= all.size() || all[i] != ':') return std::nullopt;
    ++i;
    skipSpaces();
    const bool quoted = i < all.size() && all[i] == '"';
    if (quoted) ++i;
    const size_t begin = i;
    while (i < all.size() && all[i] >= '0' && all[i] <= '9') ++i;
    // Only a whole value: a quoted one needs its closing quote, a bare number
    // its end (a comma, a brace, a space), so a cut-off id is not taken.
    if (quoted ? (i >= all.size() || all[i] != '"')
               : (i >= all.size() || !(all[i] == ',' || all[i] == '}' || all[i] == ' ' || all[i] == '\n')))
        return std::nullopt;
    return ReadableId(std::string_view(all).substr(begin, i - begin));
}

}  // namespace

void PlayerManager::WriterId() {
    // The id is the only key to the user's own cards on the server: it is
    // made once, kept twice (the settings and a file of its own, so losing
    // either loses nothing), never replaced while a copy can be read, and
    // never written to the log.
    auto& settings = GetEngine().GetSettings();
    auto& files = GetEngine().GetFiles();
    auto& log = GetEngine().GetLog();
    const std::optional<std::string> inSettings = IdInSettings(settings);
    const std::optional<std::string> inFile = IdInFile(files, WriterIdFileName);

    std::string id;
    if (inSettings) {
        id = *inSettings;
        if (inFile && *inFile != id)
            log.Write("Writer id: the two stored copies differ; using the settings' one");
    } else if (inFile) {
        id = *inFile;
    } else if (auto rescued = IdInBadSettings(files)) {
        id = *rescued;
        log.Write("Writer id: recovered from the settings file kept aside");
    } else {
        id = MakeWriterId();
    }
    // Each copy is written only where none can be read.
    if (!inSettings) settings.SetString(WriterIdKey, id);
    if (!inFile) {
        auto written = files.WriteText(WriterIdFileName, id);
        if (!written) log.Write("Writer id: " + written.ErrorText());
    }
    GameData::SetWriterId(std::move(id));
}

void PlayerManager::InstantPlayer() {
    for (const auto& p : GameData::PlayersList()) ShowPlayer(p);
    ShowRoom();
    ShowResume();
}

void PlayerManager::ShowResume() {
    std::vector<std::string> roster;
    for (const auto& p : GameData::PlayersList()) roster.push_back(p ? p->name : "");
    const bool offered = keptGame && saved_game::Resumable(*keptGame, GameData::TodayKey(), roster);
    if (resumeButton) resumeButton->SetActive(offered);
    FitRosterAboveResume();
}

void PlayerManager::FitRosterAboveResume() {
    // The button's row (its height and a gap) comes off the bottom of the
    // list. Folded beside the title (a landscape window) the list has a
    // column of its own and the button stands in the other one.
    if (!playersBox || !resumeButton) return;
    auto& box = playersBox->GetTransform();
    if (box.anchorMin.y == box.anchorMax.y) return;
    if (!playersBoxHeight) playersBoxHeight = box.sizeDelta.y;
    const bool offered = resumeButton->ActiveSelf();
    box.sizeDelta.y = *playersBoxHeight - (offered ? resumeButton->GetTransform().sizeDelta.y + 24 : 0);
}

void PlayerManager::ShowRoom() {
    if (startButton) startButton->SetInteractable(GameData::PlayersList().size() > 1);
    if (!fieldNewPlayer) return;
    const bool full = GameData::PlayersList().size() >= GameData::MaxPlayers;
    if (full) {
        fieldNewPlayer->SetText("");
        fieldNewPlayer->EndEdit();
    }
    fieldNewPlayer->SetInteractable(!full);
    if (auto* hint = PartOf<engine::Localize>(fieldNewPlayer->Owner(), "Placeholder"))
        hint->SetTerm(full ? "MainMenu/rosterfull" : "MainMenu/namehint");
    // Nothing invites another name while there is no room for one.
    if (Object* plus = fieldNewPlayer->Owner().Find("Icon")) plus->SetActive(!full);
    if (Object* add = rectPlayerContainer ? rectPlayerContainer->Find("addplayer_btn") : nullptr)
        add->SetActive(!full);
}

Object* PlayerManager::RowOf(const PlayerClass::Player* p) const {
    for (const auto& [player, row] : rows) {
        if (player == p) return row;
    }
    return nullptr;
}

void PlayerManager::ShowPlayer(const PlayerRef& p) {
    if (!rectPlayer || !rectPlayerContainer || !p) return;
    Object& row = GetEngine().GetScenes().Clone(*rectPlayer, rectPlayerContainer);
    // Rows are named Player1, Player2, ... in the order they were made, so a
    // script or test can address one.
    row.SetName("Player" + std::to_string(++rowsMade));
    row.SetActive(true);
    row.GetTransform().localScale = {1, 1, 1};
    rows.emplace_back(p.get(), &row);
    if (auto* label = PartOf<engine::Text>(row, "Text")) label->SetText(p->name);
    // The row holds its player by a weak reference: a deleted player's late
    // tap (the row goes at the end of the frame) finds nothing to change.
    std::weak_ptr<PlayerClass::Player> weak = p;
    OnClick(row, "DeleteButton", [this, weak] {
        if (auto player = weak.lock()) Delete(player);
    });
    OnClick(row, "male_btn", [this, weak] {
        if (auto player = weak.lock()) SelectSex(player, true);
    });
    OnClick(row, "female_btn", [this, weak] {
        if (auto player = weak.lock()) SelectSex(player, false);
    });
    OnClick(row, "drink_btn", [this, weak] {
        if (auto player = weak.lock()) ToggleDrinking(player);
    });
    // The row's own buttons lie over it: the rest of the row, the name first,
    // opens the player's panel.
    OnClick(&row, [this, weak] {
        if (auto player = weak.lock()) OpenEditor(player);
    });
    SetPlayerSexColor(p);
    ShowDrinking(p);
}

void PlayerManager::ToggleDrinking(const PlayerRef& p) {
    p->notDrinking = !p->notDrinking;
    ShowDrinking(p);
    SavePlayerListFunction();
}

void PlayerManager::ShowDrinking(const PlayerRef& p) {
    Object* row = RowOf(p.get());
    Object* icon = row ? row->Find("drink_btn/Icon") : nullptr;
    auto* image = icon ? icon->GetComponent<engine::Image>() : nullptr;
    if (image) image->SetColor(p->notDrinking ? kNotDrinking : kDrinking);
}

void PlayerManager::SetPlayerSexColor(const PlayerRef& p) {
    Object* row = RowOf(p.get());
    if (!row) return;
    Object* male = row->Find("male_btn");
    Object* female = row->Find("female_btn");
    if (!male || !female) return;
    if (Object* mark = male->Find("Active")) mark->SetActive(p->gender == "male");
    if (Object* mark = female->Find("Active")) mark->SetActive(p->gender == "female");
    auto* maleImage = male->GetComponent<engine::Image>();
    auto* femaleImage = female->GetComponent<engine::Image>();
    if (!maleImage || !femaleImage) return;
    maleImage->SetColor(colDisabled);
    femaleImage->SetColor(colDisabled);
    if (p->gender == "male") maleImage->SetColor(colMale);
    if (p->gender == "female") femaleImage->SetColor(colFemale);
}

void PlayerManager::SelectSex(const PlayerRef& p, bool bMale) {
    p->gender = bMale ? "male" : "female";
    SetPlayerSexColor(p);
    SavePlayerListFunction();
}

void PlayerManager::Delete(const PlayerRef& p) {
    CloseEditor();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const auto& entry) { return entry.first == p.get(); });
    if (row != rows.end()) {
        row->second->Destroy();
        rows.erase(row);
    }
    auto& list = GameData::PlayersList();
    list.erase(std::remove(list.begin(), list.end(), p), list.end());
    SavePlayerListFunction();
    ShowRoom();
}

void PlayerManager::OpenEditor(const PlayerRef& p) {
    CloseEditor();
    editor = GetEngine().GetScenes().Clone(editTemplate);
    if (!editor) return;
    std::weak_ptr<PlayerClass::Player> weak = p;
    OnClick(*editor, "Background/CloseButton", [this] { CloseEditor(); });
    OnClick(*editor, "Background/Moves/MoveUp", [this, weak] {
        if (auto player = weak.lock()) Move(player, -1);
    });
    OnClick(*editor, "Background/Moves/MoveDown", [this, weak] {
        if (auto player = weak.lock()) Move(player, +1);
    });
    if (auto* field = PartOf<engine::InputField>(*editor, "Background/NameField")) {
        field->SetText(p->name);
        field->AddEndEditListener([this, weak](const std::string& text) {
            if (auto player = weak.lock()) Rename(player, text);
        });
    }
    ShowMoves(p);
}

void PlayerManager::CloseEditor() {
    if (!editor) return;
    // A name still being typed counts, as when the field is left by a tap.
    if (auto* field = PartOf<engine::InputField>(*editor, "Background/NameField");
        field && field->IsFocused())
        field->EndEdit();
    editor->Destroy();
    editor = nullptr;
}

void PlayerManager::Rename(const PlayerRef& p, const std::string& name) {
    const bool blank = name.find_first_not_of(" \t") == std::string::npos;
    if (blank || name == p->name) {
        if (auto* field = editor ? PartOf<engine::InputField>(*editor, "Background/NameField") : nullptr)
            field->SetText(p->name);
        return;
    }
    p->name = name;
    if (Object* row = RowOf(p.get()))
        if (auto* label = PartOf<engine::Text>(*row, "Text")) label->SetText(p->name);
    SavePlayerListFunction();
}

void PlayerManager::Move(const PlayerRef& p, int step) {
    auto& list = GameData::PlayersList();
    const auto at = std::find(list.begin(), list.end(), p);
    if (at == list.end()) return;
    const auto from = static_cast<long>(at - list.begin());
    const long to = from + step;
    if (to < 0 || to >= static_cast<long>(list.size())) return;
    Object* row = RowOf(p.get());
    Object* other = RowOf(list[static_cast<size_t>(to)].get());
    std::swap(list[static_cast<size_t>(from)], list[static_cast<size_t>(to)]);
    // Neighbours in the list are neighbours among the rows: one move swaps them.
    if (row && other) row->SetSiblingIndex(other->SiblingIndex());
    SavePlayerListFunction();
    ShowMoves(p);
}

void PlayerManager::ShowMoves(const PlayerRef& p) {
    if (!editor) return;
    const auto& list = GameData::PlayersList();
    const bool first = !list.empty() && list.front() == p;
    const bool last = !list.empty() && list.back() == p;
    if (auto* up = PartOf<engine::Button>(*editor, "Background/Moves/MoveUp")) up->SetInteractable(!first);
    if (auto* down = PartOf<engine::Button>(*editor, "Background/Moves/MoveDown"))
        down->SetInteractable(!last);
}

void PlayerManager::AddPlayer() {
    if (!fieldNewPlayer) return;
    // Enter keeps the field open for the next name, so a group types its
    // players one after another (an empty Enter too); leaving the field by a
    // tap closes it. The focus comes back in Update: the field is still
    // ending its edit here.
    refocusField = GetEngine().GetInput().KeyPressed("return");
    if (fieldNewPlayer->GetText().empty()) return;
    auto& list = GameData::PlayersList();
    if (list.size() >= GameData::MaxPlayers) {
        refocusField = false;
        ShowRoom();
        return;
    }
    list.push_back(std::make_shared<PlayerClass::Player>(fieldNewPlayer->GetText(), "", 0));
    ShowPlayer(list.back());
    SavePlayerListFunction();
    fieldNewPlayer->SetText("");
    // The new row is the list's last: it scrolls into view.
    if (auto* scroll = PartOf<engine::ScrollView>(Owner(), kListPath)) scroll->SetPosition(0);
    ShowRoom();
    if (GameData::PlayersList().size() >= GameData::MaxPlayers) refocusField = false;
}

void PlayerManager::Update(float) {
    // The screen's folding puts the list back in the layout's place when it
    // starts and whenever the window changes: the room is taken again.
    FitRosterAboveResume();
    if (!refocusField) return;
    refocusField = false;
    if (fieldNewPlayer) fieldNewPlayer->Focus();
}

void PlayerManager::SavePlayerListFunction() {
    GameData::SavePlayers();
    ShowResume();
}

void PlayerManager::ClickResume() {
    if (keptGame && keptGame->ended) {
        // Back to the ranking the game ended on, whose first page offers
        // again to take the last confirmation back: the points are those
        // after it.
        SavedGame before = *keptGame;
        before.ended = false;
        auto& players = GameData::PlayersList();
        for (size_t i = 0; i < players.size() && i < before.points.size(); ++i)
            players[i]->point = before.points[i] + (i < before.marks.size() && before.marks[i] ? 1 : 0);
        GameData::KeepLastAnswerUndo(std::move(before));
        ChangeScene("Gameover");
        return;
    }
    GameData::RequestResume(true);
    ChangeScene("Gameplay");
}

void PlayerManager::ClickPlay() {
    if (GameData::PlayersList().size() > 1) {
        ChangeScene("Level");
    } else if (fieldNewPlayer) {
        fieldNewPlayer->Focus();
    }
}

void PlayerManager::AskToQuit() {
    auto& texts = GetEngine().GetLocalization();
    engine::AlertDialog dialog;
    dialog.title = texts.Text("MainMenu/quittitle");
    dialog.message = texts.Text("MainMenu/quitmessage");
    dialog.positiveLabel = texts.Text("yes");
    dialog.negativeLabel = texts.Text("no");
    dialog.onPositive = [this] { GetEngine().Quit(); };
    GetEngine().GetAlerts().Show(std::move(dialog));
}

void PlayerManager::ChangeScene(const std::string& scenename) {
    if (auto loaded = GetEngine().GetScenes().Load(scenename); !loaded) {
        GetEngine().GetLog().Write("Scene " + scenename + " failed to load: " + loaded.ErrorText());
    }
}

// The engagement screens fill these in; until then they only say they ran.
void PlayerManager::RateUs() {
    engagement::RateUs(GetEngine());
}

void PlayerManager::ContactUs() {
    engagement::ContactUs(GetEngine());
}

void PlayerManager::ShowNativeRate() {
    engagement::ShowNativeRate(GetEngine());
}

std::string PlayerManager::MyEscapeURL(std::string_view url) {
    return engagement::MyEscapeURL(url);
}
