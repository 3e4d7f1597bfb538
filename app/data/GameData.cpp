// The game-data store: static state, the list file reading with its
// fall-backs, today's key and the card back and colour tables.
#include "app/data/GameData.h"

#include <cassert>
#include <ctime>
#include <optional>
#include <utility>

#include "app/GameConfig.h"
#include "app/data/CardKind.h"
#include "app/data/JsonHelper.h"
#include "base/JsonDepth.h"
#include "engine/Engine.h"
#include "engine/platform/Config.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/render/Resources.h"

namespace {

GameData::Store* used = nullptr;

GameData::Store& TheState() {
    static GameData::Store own;
    return used ? *used : own;
}

// The services tests handed in, else the running engine's.
const GameDataServices& Services() {
    auto& state = TheState();
    if (state.services) return *state.services;
    static GameDataServices fromEngine;
    auto& e = engine::Engine::Current();
    // The pointers are taken afresh on each call, so they follow whichever engine is current.
    fromEngine.settings = &e.GetSettings();
    fromEngine.files = &e.GetFiles();
    fromEngine.log = &e.GetLog();
    // The two functions are set once, because each looks up the current engine when it runs;
    // loadSprite being set stands for both.
    if (!fromEngine.loadSprite) {
        fromEngine.loadSprite = [](std::string_view path) {
            return engine::Engine::Current().GetResources().GetSprite(path);
        };
        fromEngine.storePage = [] { return GameConfig(engine::Engine::Current().GetConfig()).StoreUrl(); };
    }
    return fromEngine;
}

engine::Log& TheLog() {
    assert(Services().log && "GameData has no log");
    return *Services().log;
}
engine::DataFolder& Files() {
    assert(Services().files && "GameData has no data folder");
    return *Services().files;
}
engine::Settings& TheSettings() {
    assert(Services().settings && "GameData has no settings store");
    return *Services().settings;
}

// The text of a list file as the stored lists have always been read: the
// wrapper prefix stripped everywhere and one closing brace at the end cut,
// leaving a bare list. None (and a log line when it exists) when the file
// cannot be read.
std::optional<std::string> ReadBareList(const std::string& path) {
    auto& files = Files();
    if (!files.Exists(path)) return std::nullopt;
    auto text = files.ReadText(path);
    if (!text) {
        TheLog().Write("GameData: cannot read " + path + ": " + text.ErrorText() + "; using an empty list");
        return std::nullopt;
    }
    std::string bare = std::move(text.Value());
    constexpr std::string_view prefix = "{\"array\":";
    for (size_t at = bare.find(prefix); at != std::string::npos; at = bare.find(prefix, at))
        bare.erase(at, prefix.size());
    if (!bare.empty() && bare.back() == '}') bare.pop_back();
    return bare;
}

// The bare list text read as a list; a file that does not hold one is kept
// aside, out of the next start's way, and gives none.
template <typename T>
std::optional<std::vector<T>> ParseBareList(const std::string& path, std::string_view bare) {
    auto list = JsonHelper::getJsonArray<T>(bare);
    if (!list) {
        // Kept aside rather than left in place: a file that failed once fails
        // at every start, and the rename keeps it for whoever can mend it.
        auto aside = Files().KeepAside(path);
        TheLog().Write("GameData: " + path + " does not hold a list (" + list.ErrorText() + "); " +
                       (aside ? "kept as " + aside.Value().string() : aside.ErrorText()) +
                       "; using an empty list");
        return std::nullopt;
    }
    return std::move(list.Value());
}

template <typename T>
std::vector<T> ReadListFile(std::string_view fileName) {
    const std::string path = Files().PathText() + std::string(fileName);
    auto bare = ReadBareList(path);
    if (!bare) return {};
    return ParseBareList<T>(path, *bare).value_or(std::vector<T>{});
}

// Where the bare list's element number `count` (from 1) ends: the offset of
// the comma after it, or npos when the list holds no more than count
// elements. One pass over the text that builds nothing, so a very long file
// costs no more than reading it.
size_t CommaAfterElement(std::string_view list, size_t count) {
    size_t depth = 0;
    size_t seen = 0;
    size_t found = std::string_view::npos;
    base::ForEachJsonStructure(list, [&](size_t i, char c) {
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) return false;
            --depth;
        } else if (c == ',' && depth == 1 && ++seen == count) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view spaces = " \t\r\n";
    const size_t begin = text.find_first_not_of(spaces);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(spaces) - begin + 1);
}

// The elements of a bare list without its brackets, or none when the text
// is not bracketed.
std::optional<std::string_view> Inner(std::string_view list) {
    list = Trimmed(list);
    if (list.size() < 2 || list.front() != '[' || list.back() != ']') return std::nullopt;
    return Trimmed(list.substr(1, list.size() - 2));
}

// Kept aside as an unreadable list file is (".bad" added), with a log line.
void KeepListAside(const std::string& path, std::string_view why) {
    auto aside = Files().KeepAside(path);
    TheLog().Write("GameData: " + path + " " + std::string(why) + "; " +
                   (aside ? "kept as " + aside.Value().string() : aside.ErrorText()));
}

// Appends the elements of a bare list to the side file of further players,
// unless the side file already ends with them (a start that stopped before
// cutting the players file). A side file that is not a list is kept aside
// and a new one begun. False, with a log line, when they could not be
// written.
bool KeepFurtherPlayers(std::string_view added) {
    auto& files = Files();
    const std::string path = files.PathText() + std::string(GameData::MorePlayersFileName);
    std::string kept;
    if (files.Exists(path)) {
        auto before = ReadBareList(path);
        const auto elements = before ? Inner(*before) : std::nullopt;
        if (elements && elements->ends_with(added)) return true;
        if (elements) {
            kept = std::string(*elements);
        } else {
            KeepListAside(path, "is not a list");
        }
    }
    std::string text = "{\"array\":[";
    text.reserve(kept.size() + added.size() + 16);
    text += kept;
    if (!kept.empty() && !added.empty()) text += ',';
    text += added;
    text += "]}";
    if (auto written = files.WriteText(path, text); !written) {
        TheLog().Write("GameData: " + written.ErrorText() + "; the players beyond " +
                       std::to_string(GameData::MaxPlayers) + " stay in the players file");
        return false;
    }
    return true;
}

// A failed write ends as a log line; the caller gets no result.
void WriteListFile(std::string_view fileName, const std::string& json) {
    auto& files = Files();
    const std::string path = files.PathText() + std::string(fileName);
    auto written = files.WriteText(path, json);
    if (!written) TheLog().Write("GameData: " + written.ErrorText());
}

std::chrono::system_clock::time_point Now() {
    auto& clock = TheState().clock;
    return clock ? clock() : std::chrono::system_clock::now();
}

}  // namespace

std::vector<int>& GameData::PackSelected() {
    return TheState().packSelected;
}
void GameData::SetPackSelected(std::vector<int> packs) {
    TheState().packSelected = std::move(packs);
}
GameData::PlayerList& GameData::PlayersList() {
    return TheState().playersList;
}
void GameData::SetPlayersList(PlayerList players) {
    TheState().playersList = std::move(players);
}
bool GameData::AdultIsOn() {
    return TheState().adultOn;
}
void GameData::SetAdultIsOn(bool on) {
    TheState().adultOn = on;
}
bool GameData::Soft() {
    return TheState().soft;
}
void GameData::SetSoft(bool on) {
    TheState().soft = on;
}
void GameData::RequestResume(bool resume) {
    TheState().resumeRequested = resume;
}
bool GameData::TakeResumeRequest() {
    return std::exchange(TheState().resumeRequested, false);
}
std::string GameData::SharedCode() {
    return TheSettings().GetString(SharedCodeKey);
}

void GameData::SetSharedCode(std::string_view code) {
    TheSettings().SetString(SharedCodeKey, code);
}

bool GameData::SharedOn() {
    return !SharedCode().empty() && TheSettings().GetInt(SharedOnKey) == 1;
}

void GameData::SetSharedOn(bool on) {
    TheSettings().SetInt(SharedOnKey, on ? 1 : 0);
}

void GameData::KeepLastAnswerUndo(SavedGame game) {
    TheState().lastAnswerUndo = std::move(game);
}
std::optional<SavedGame> GameData::TakeLastAnswerUndo() {
    return std::exchange(TheState().lastAnswerUndo, std::nullopt);
}
void GameData::RequestGoBack(SavedGame game) {
    TheState().goBackTo = std::move(game);
}
std::optional<SavedGame> GameData::TakeGoBackRequest() {
    return std::exchange(TheState().goBackTo, std::nullopt);
}
const std::string& GameData::WriterId() {
    return TheState().writerId;
}
void GameData::SetWriterId(std::string id) {
    TheState().writerId = std::move(id);
}

std::string GameData::GetAppUrl() {
    // Services given through UseServices may lack this function, which is a separate case from one
    // that runs and returns an error. Both give the caller an empty string.
    const auto& storePage = Services().storePage;
    if (!storePage) {
        TheLog().Write("GameData: no store page address: the configuration is not available");
        return {};
    }
    auto url = storePage();
    if (!url) {
        TheLog().Write("GameData: no store page address: " + url.ErrorText());
        return {};
    }
    return url.Value();
}

void GameData::LoadPackSelected() {
    std::vector<int> packs = ReadListFile<std::int32_t>(PackFileName);
    // A missing file, an unreadable one and a stored empty list all arrive here as empty, so each
    // ends as {0}.
    if (packs.empty()) packs.push_back(0);
    TheState().packSelected = std::move(packs);
}

void GameData::SavePackSelected() {
    WriteListFile(PackFileName, JsonHelper::ToJson<std::int32_t>(PackSelected()));
}

void GameData::LoadPlayer() {
    auto& state = TheState();
    state.playersFileKept = false;
    state.playersList.clear();
    const std::string path = Files().PathText() + std::string(PlayersFileName);
    auto bare = ReadBareList(path);
    if (!bare) return;
    // Only the first entries are read: the rest is never parsed, only moved.
    const size_t cut = CommaAfterElement(*bare, MaxPlayers);
    std::string further;
    if (cut != std::string::npos) {
        further = "[" + bare->substr(cut + 1);
        bare->resize(cut);
        *bare += ']';
    }
    auto first = ParseBareList<PlayerClass::Player>(path, *bare);
    if (!first) return;
    if (!further.empty()) {
        const std::string cutFile = "{\"array\":" + *bare + "}";
        if (const auto added = Inner(further)) {
            if (KeepFurtherPlayers(*added)) {
                WriteListFile(PlayersFileName, cutFile);
            } else {
                state.playersFileKept = true;
            }
        } else {
            // The players after the first ones do not end as a list does (a
            // torn write): the whole file goes aside as it was, and the
            // players file keeps the first ones.
            KeepListAside(path,
                          "ends in a torn list after its first " + std::to_string(MaxPlayers) + " players");
            WriteListFile(PlayersFileName, cutFile);
        }
    }
    for (auto& player : *first)
        state.playersList.push_back(std::make_shared<PlayerClass::Player>(std::move(player)));
}

void GameData::SavePlayers() {
    if (TheState().playersFileKept) {
        TheLog().Write(
            "GameData: the players file is not saved: it holds players that could not be moved aside");
        return;
    }
    std::vector<PlayerClass::Player> players;
    players.reserve(PlayersList().size());
    for (const auto& player : PlayersList()) {
        assert(player && "GameData::PlayersList holds an empty player");
        players.push_back(*player);
    }
    WriteListFile(PlayersFileName, JsonHelper::ToJson(players));
}

// The key changes at local midnight, so yesterday's mark stops counting without a reset. The date
// takes eight digits and a terminator, nine of the sixteen chars.
std::string GameData::TodayKey() {
    const std::time_t now = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return std::string("GameFinishedToday") + date;
}

std::chrono::system_clock::time_point GameData::CurrentTime() {
    return Now();
}

bool GameData::PartyFinishedToday() {
    // Only the key's presence counts; the 1 that FinishedGame stores is not read.
    return TheSettings().HasKey(TodayKey());
}

void GameData::FinishedGame() {
    TheSettings().SetInt(TodayKey(), 1);
}

const engine::Sprite* GameData::GetCardBackSprite(int mode) {
    const auto& load = Services().loadSprite;
    assert(load && "GameData has no sprite loader");
    const std::string path = "AppElements/Cards/Pack" + std::to_string(mode);
    // For mode 2 in soft mode this tries AppElements/Cards/Pack2Soft, then falls back to
    // AppElements/Cards/Pack2.
    if (Soft()) {
        if (const engine::Sprite* soft = load(path + "Soft")) return soft;
    }
    return load(path);
}

engine::Color GameData::GetCardColor(int mode) {
    const auto& light = LookOf(mode).light;
    return {light[0], light[1], light[2], 1};
}

// The set replaces the engine's as a whole. A member left null is not filled in from the engine.
void GameData::UseServices(GameDataServices services) {
    TheState().services = std::move(services);
}

void GameData::UseEngineServices() {
    TheState().services.reset();
}

void GameData::SetClock(Clock clock) {
    TheState().clock = std::move(clock);
}

void GameData::Use(Store* store) {
    used = store;
}

void GameData::Reset() {
    auto& state = TheState();
    state.packSelected.clear();
    state.playersList.clear();
    state.adultOn = false;
    state.resumeRequested = false;
    state.lastAnswerUndo.reset();
    state.goBackTo.reset();
    state.writerId.clear();
    state.soft = false;
    state.playersFileKept = false;
}
