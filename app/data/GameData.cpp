// The game-data store: static state, the list file reading with its
// fall-backs, today's key and the card back and colour tables.
#include "app/data/GameData.h"

#include <cassert>
#include <ctime>
#include <optional>

#include "app/GameConfig.h"
#include "app/data/CardKind.h"
#include "app/data/JsonHelper.h"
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
    fromEngine.settings = &e.GetSettings();
    fromEngine.files = &e.GetFiles();
    fromEngine.log = &e.GetLog();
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

// Reads a list file the way the stored lists have always been read: strip
// the wrapper prefix everywhere and one closing brace at the end, then read
// what is left as a bare list.
template <typename T>
std::vector<T> ReadListFile(std::string_view fileName) {
    auto& files = Files();
    const std::string path = files.PathText() + std::string(fileName);
    if (!files.Exists(path)) return {};
    auto text = files.ReadText(path);
    if (!text) {
        TheLog().Write("GameData: cannot read " + path + ": " + text.ErrorText() + "; using an empty list");
        return {};
    }
    std::string bare = text.Value();
    constexpr std::string_view prefix = "{\"array\":";
    for (size_t at = bare.find(prefix); at != std::string::npos; at = bare.find(prefix, at))
        bare.erase(at, prefix.size());
    if (!bare.empty() && bare.back() == '}') bare.pop_back();
    auto list = JsonHelper::getJsonArray<T>(bare);
    if (!list) {
        // Kept aside rather than left in place: a file that failed once fails
        // at every start, and the rename keeps it for whoever can mend it.
        auto aside = files.KeepAside(path);
        TheLog().Write("GameData: " + path + " does not hold a list (" + list.ErrorText() + "); " +
                       (aside ? "kept as " + aside.Value().string() : aside.ErrorText()) +
                       "; using an empty list");
        return {};
    }
    return std::move(list.Value());
}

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
const std::string& GameData::WriterId() {
    return TheState().writerId;
}
void GameData::SetWriterId(std::string id) {
    TheState().writerId = std::move(id);
}

std::string GameData::GetAppUrl() {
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
    if (packs.empty()) packs.push_back(0);
    TheState().packSelected = std::move(packs);
}

void GameData::SavePackSelected() {
    WriteListFile(PackFileName, JsonHelper::ToJson<std::int32_t>(PackSelected()));
}

void GameData::LoadPlayer() {
    PlayerList players;
    for (auto& player : ReadListFile<PlayerClass::Player>(PlayersFileName))
        players.push_back(std::make_shared<PlayerClass::Player>(std::move(player)));
    TheState().playersList = std::move(players);
}

void GameData::SavePlayers() {
    std::vector<PlayerClass::Player> players;
    players.reserve(PlayersList().size());
    for (const auto& player : PlayersList()) {
        assert(player && "GameData::PlayersList holds an empty player");
        players.push_back(*player);
    }
    WriteListFile(PlayersFileName, JsonHelper::ToJson(players));
}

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
    return TheSettings().HasKey(TodayKey());
}

void GameData::FinishedGame() {
    TheSettings().SetInt(TodayKey(), 1);
}

const engine::Sprite* GameData::GetCardBackSprite(int mode) {
    const auto& load = Services().loadSprite;
    assert(load && "GameData has no sprite loader");
    const std::string path = "AppElements/Cards/Pack" + std::to_string(mode);
    if (Soft()) {
        if (const engine::Sprite* soft = load(path + "Soft")) return soft;
    }
    return load(path);
}

engine::Color GameData::GetCardColor(int mode) {
    const auto& light = LookOf(mode).light;
    return {light[0], light[1], light[2], 1};
}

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
    state.writerId.clear();
    state.soft = false;
}
