// The store of what crosses scenes: the players, the chosen packs, the adult
// setting, soft mode and the writer id; the two list files in the data
// folder; today's finished-game key; card backs and pack colours. The values
// live in a GameData::Store that the program owns (main.cpp) and hands to
// GameData::Use; GameData's static operations are the face the screens use
// over it, from the main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/Player.h"
#include "app/data/SavedGame.h"
#include "base/Result.h"
#include "engine/core/Math.h"

namespace engine {
class DataFolder;
class Log;
class Settings;
class Sprite;
}  // namespace engine

// The services the store uses. Unless UseServices gave others, they are the
// current engine's (Engine::Current()): its settings, data folder, log,
// resources and configuration.
struct GameDataServices {
    engine::Settings* settings = nullptr;
    engine::DataFolder* files = nullptr;
    engine::Log* log = nullptr;
    // The sprite at a resource path, or nullptr when there is none.
    std::function<const engine::Sprite*(std::string_view path)> loadSprite;
    // The store page address, or an error saying it is not configured.
    std::function<engine::Result<std::string>()> storePage;
};

class GameData {
public:
    // Players are shared records: a roster or dashboard row stays bound to
    // its player while others are added or removed around it.
    using PlayerList = std::vector<std::shared_ptr<PlayerClass::Player>>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The values themselves, with the services and clock tests may replace.
    struct Store {
        std::vector<int> packSelected;
        PlayerList playersList;
        bool adultOn = false;
        std::string writerId;
        bool soft = false;
        // The players file holds entries the roster does not, and they could
        // not be moved aside: a save would drop them.
        bool playersFileKept = false;
        // The main menu asked the game scene to continue the kept game.
        bool resumeRequested = false;
        // The game as it stood at its last dashboard, before that card's
        // confirmation ended it: the ranking may go back to it once.
        std::optional<SavedGame> lastAnswerUndo;
        // The ranking's undo: the game scene continues this game.
        std::optional<SavedGame> goBackTo;
        std::optional<GameDataServices> services;
        Clock clock;
    };
    // The store the operations below read and write, until another Use; null
    // goes back to a store of GameData's own (what tests use unless they
    // hand in theirs).
    static void Use(Store* store);

    static constexpr std::string_view AppName = "Fendry2020";
    static constexpr std::string_view AppVersion = "1.3";
    static constexpr std::string_view PackFileName = "/PackSelected.json";
    static constexpr std::string_view PlayersFileName = "/PlayersInfo.json";
    // The roster holds at most what a party can play with; a longer players
    // file keeps its further entries, as they were written, in this side file.
    static constexpr size_t MaxPlayers = 50;
    static constexpr std::string_view MorePlayersFileName = "/PlayersInfo.more.json";

    // The chosen packs in ascending order; never empty after LoadPackSelected.
    static std::vector<int>& PackSelected();
    static void SetPackSelected(std::vector<int> packs);
    static PlayerList& PlayersList();
    static void SetPlayersList(PlayerList players);
    static bool AdultIsOn();
    static void SetAdultIsOn(bool on);
    static bool Soft();
    static void SetSoft(bool on);
    // The code of another group's shared cards this device added ("" for
    // none), and whether the pack screen's choice of them is on; kept in the
    // settings, so they outlast the game.
    static constexpr std::string_view SharedCodeKey = "sharedcode";
    static constexpr std::string_view SharedOnKey = "sharedcodeon";
    static std::string SharedCode();
    static void SetSharedCode(std::string_view code);
    static bool SharedOn();
    static void SetSharedOn(bool on);
    static const std::string& WriterId();
    static void SetWriterId(std::string id);
    // Set by the main menu's resume button; the game scene takes it (and
    // clears it) as it starts.
    static void RequestResume(bool resume);
    static bool TakeResumeRequest();
    // Set by the game as its last confirmation ends it; the ranking takes it
    // (and so offers its undo once).
    static void KeepLastAnswerUndo(SavedGame game);
    static std::optional<SavedGame> TakeLastAnswerUndo();
    // Set by the ranking's undo; the game scene takes it as it starts.
    static void RequestGoBack(SavedGame game);
    static std::optional<SavedGame> TakeGoBackRequest();

    // The app's store page from the configuration; empty (and a log line)
    // when the configuration does not give one.
    static std::string GetAppUrl();

    // The list files. A missing file gives the empty list (packs: pack 0).
    // A file that is empty or does not parse gives the same, with a log line,
    // and is renamed with ".bad" added, out of the next start's way.
    static void LoadPackSelected();
    static void SavePackSelected();
    // The players file's first MaxPlayers entries. Entries beyond them are
    // moved, untouched, to the end of MorePlayersFileName, and the players
    // file is cut to the first ones, so no later save can drop them. A side
    // file that is not a list, or a players file torn after its first
    // entries, is kept aside whole (".bad" added). While the side file cannot
    // be written, saves leave the players file alone.
    static void LoadPlayer();
    static void SavePlayers();

    // "GameFinishedToday" + the local date as yyyyMMdd.
    static std::string TodayKey();
    static bool PartyFinishedToday();
    // The wall clock every "today" of the app reads (SetClock replaces it).
    static std::chrono::system_clock::time_point CurrentTime();
    static void FinishedGame();

    // "AppElements/Cards/Pack" + mode, or its "Soft" variant in soft mode when
    // that sprite exists; nullptr when neither exists.
    static const engine::Sprite* GetCardBackSprite(int mode);
    static engine::Color GetCardColor(int mode);

    // For tests: other services (UseEngineServices goes back to the
    // engine's), another clock (null: the system clock), and the starting
    // values.
    static void UseServices(GameDataServices services);
    static void UseEngineServices();
    static void SetClock(Clock clock);
    static void Reset();
};
