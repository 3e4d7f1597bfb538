/*
 * Plays one whole game without a window by tapping through the real screens, and parses the
 * command line that asks for it. ParseDemonstration decides whether to run; RunDemonstration then
 * loads the configuration, settles the seed and builds a Demonstration, whose Run sets up the
 * harness and the driver before Play walks the menus, five rounds and the ranking. The steps hand
 * back a Result, and the first failure ends the game and reaches Run, which prints it with the end
 * of the log. Card picks and dashboard marks draw from one generator, so their order is part of
 * what a seed repeats.
 */
#include "app/Demonstration.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "app/Components.h"
#include "app/GameConfig.h"
#include "app/data/GameData.h"
#include "app/session/GameDriver.h"
#include "app/session/GameManage.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/platform/Config.h"
#include "engine/platform/Log.h"
#include "engine/ui/Alerts.h"
#include "engine/ui/Image.h"

namespace demo {

namespace {

// A variable that is set but empty counts as no display, the same as one that is missing.
bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// A new folder for the screenshots, kept after the run.
std::filesystem::path NewShotsFolder() {
    // mkdtemp writes the final name over the six X characters, so it needs this writable string;
    // the returned pointer lies inside it and is turned into a path before the string goes. If no
    // folder can be made, the fixed name is returned and Run creates it.
    std::string pattern = (std::filesystem::temp_directory_path() / "fendry-demo-XXXXXX").string();
    if (const char* made = ::mkdtemp(pattern.data())) return made;
    return std::filesystem::temp_directory_path() / "fendry-demo";
}

class Demonstration {
public:
    // The options are kept by reference and must outlive this object; the configuration is moved
    // in.
    Demonstration(const DemonstrationOptions& options, engine::Config config, std::uint64_t seed)
        : options(options), config(std::move(config)), seed(seed), random(seed) {}

    int Run();

private:
    engine::Result<void> Play();
    engine::Result<void> EnterThroughTheMenus();
    engine::Result<void> PlayRound(int round);
    engine::Result<void> Answer(int card);
    engine::Result<void> PrintRanking();
    // Saves the current frame once per kind of screen.
    void Shot(const std::string& name);
    // The distribution includes both its ends, hence count - 1: a count of 5 gives 0 to 4. The
    // count must be at least 1.
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }

    const DemonstrationOptions& options;
    engine::Config config;
    std::uint64_t seed;
    std::mt19937_64 random;
    // Members are destroyed in reverse order, so the driver goes before the harness it works on,
    // and the harness before the temporary data folder it was given. Keep these three declarations
    // in this order.
    std::optional<TempFolder> ownData;
    std::unique_ptr<engine::Harness> harness;
    std::optional<session::GameDriver> driver;
    std::filesystem::path shots;
    // Names already used for a shot; the list's length also numbers the files.
    std::vector<std::string> taken;
};

void Demonstration::Shot(const std::string& name) {
    for (const auto& done : taken)
        if (done == name) return;
    // Noted before the save, so a failed screenshot is not tried again and its number stays used.
    // The length is read after this push, so the first shot is 01, as in "01-main-menu.png".
    taken.push_back(name);
    char file[64];
    std::snprintf(file, sizeof file, "%02zu-%s.png", taken.size(), name.c_str());
    if (auto saved = harness->Screenshot(shots / file); !saved)
        std::fprintf(stderr, "fendry: screenshot %s not saved: %s\n", file, saved.ErrorText().c_str());
}

int Demonstration::Run() {
    engine::HarnessOptions h;
    h.assetsDir = options.assetsDir;
    // Without a data folder of its own choosing, each run starts from a fresh one, and so with no
    // players or settings from an earlier game.
    if (options.dataDir.empty()) {
        ownData.emplace("fendry-demo-data");
        h.dataDir = ownData->Path();
    } else {
        h.dataDir = options.dataDir;
    }
    h.config = config;
    h.configKeys = GameConfig::Keys();
    h.randomSeed = seed;
    h.registerComponents = RegisterAppComponents;
    harness = std::make_unique<engine::Harness>(h);
    driver.emplace(*harness, true);
    shots = options.shotsDir.empty() ? NewShotsFolder() : options.shotsDir;
    std::filesystem::create_directories(shots);

    // Printed before the first step, so the seed is known even when the game stops halfway.
    std::printf("fendry: a demonstration game, played headless (seed %llu; repeat it with --seed %llu)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    auto played = Play();
    // Comes before the result is checked, because the pictures taken up to a failure are useful
    // too.
    std::printf("Screenshots: %s\n", std::filesystem::absolute(shots).c_str());
    if (!played) {
        std::fprintf(stderr, "fendry: the demonstration stopped: %s\n", played.ErrorText().c_str());
        const auto lines = harness->LogLines();
        // The last eight log lines: with 20 lines the loop starts at 12. The comparison keeps the
        // unsigned subtraction from wrapping when there are fewer, and then all are printed.
        const size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
        for (size_t i = from; i < lines.size(); ++i) std::fprintf(stderr, "  log: %s\n", lines[i].c_str());
        return 1;
    }
    return 0;
}

engine::Result<void> Demonstration::Play() {
    // Result converts to false on failure, so each step returns the error it got and later steps
    // do not run.
    if (auto entered = EnterThroughTheMenus(); !entered) return entered;
    for (int round = 1; round <= 5; ++round) {
        if (auto played = PlayRound(round); !played) return played;
    }
    return PrintRanking();
}

// The way a group comes in: its players on the main menu, the age panel on
// the first visit, three packs on the pack screen, then play.
engine::Result<void> Demonstration::EnterThroughTheMenus() {
    auto& scenes = harness->GetEngine().GetScenes();
    if (auto loaded = harness->LoadScene("MainMenu"); !loaded) return loaded;
    // The day's warning, the first time today; later the rate prompt, declined.
    if (harness->IsActive("Canvas/Warning")) {
        if (auto read = harness->Tap("Canvas/Warning/Background/ok_btn"); !read) return read;
    }
    if (harness->GetEngine().GetAlerts().IsShown()) {
        if (auto declined = harness->Tap("Persistent/Alert/Negative"); !declined) return declined;
    }
    const std::string roster = "Canvas/safearea/players_container/Scroll View/Viewport/Content/";
    // A data folder kept from an earlier run may already hold a group; it is then played as it is.
    if (GameData::PlayersList().size() < 2) {
        // A null gender leaves that player's buttons untapped, so the game also meets a player
        // without one.
        const std::vector<std::pair<const char*, const char*>> group = {
            {"Ann", "female_btn"}, {"Ben", "male_btn"}, {"Chloé", "female_btn"}, {"Dev", nullptr}};
        int row = 0;
        for (const auto& [name, gender] : group) {
            if (auto typed = harness->Type("Canvas/safearea/FieldNewPlayer", name); !typed) return typed;
            // Counted before the skip below, so the number follows the rows on screen: Chloé is
            // the third entry and her button is under "Player3".
            ++row;
            if (!gender) continue;
            if (auto tapped = harness->Tap(roster + "Player" + std::to_string(row) + "/" + gender); !tapped)
                return tapped;
        }
    }
    std::printf("Players:");
    for (const auto& player : GameData::PlayersList())
        std::printf(" %s%s", player->name.c_str(),
                    player->gender.empty() ? "" : (" (" + player->gender + ")").c_str());
    std::printf("\n");
    Shot("main-menu");
    if (auto tapped = harness->Tap("Canvas/safearea/gamestart_btn"); !tapped) return tapped;
    // Until gives up at its limit; the error returned here names the screen that was expected
    // rather than the wait that ran out.
    if (auto level = driver->Until([&] { return scenes.CurrentName() == "Level"; }, 2); !level)
        return engine::Error{"the pack screen did not open"};
    harness->Step(2);
    // The panel is looked up instead of expected, since a kept data folder may have the age
    // settled already.
    if (harness->Find("Canvas/AgePanel")) {
        Shot("age-panel");
        if (auto tapped = harness->Tap("Canvas/AgePanel/Background/adult"); !tapped) return tapped;
    }
    // The age known, the reminders ask for their permission, once.
    for (int frame = 0; frame < 5 && !harness->GetEngine().GetAlerts().IsShown(); ++frame) harness->Step();
    // The loop above gives the alert up to five frames to appear; if it does not, the walk goes on
    // without it.
    if (harness->GetEngine().GetAlerts().IsShown()) {
        Shot("permission");
        if (auto allowed = harness->Tap("Persistent/Alert/Positive"); !allowed) return allowed;
    }
    const std::string packs = "Canvas/safearea/Pack_Container/Scroll View/Viewport/Content/pack_";
    for (int id : {0, 1, 2}) {
        // The pack's light tells whether it is selected. A missing pack or image ends the walk
        // here, with the pack's number in the error.
        const auto* light = harness->Find(packs + std::to_string(id) + "/MainLight");
        const auto* image = light ? light->GetComponent<engine::Image>() : nullptr;
        if (!image) return engine::Error{"the pack screen has no pack " + std::to_string(id)};
        // A pack that is already lit is left alone, so only unlit ones get a tap.
        if (image->GetSprite() == "UI/LightOn") continue;
        if (auto tapped = harness->Tap(packs + std::to_string(id)); !tapped) return tapped;
    }
    std::printf("Age: %s\n", GameData::AdultIsOn() ? "adults" : "teens");
    Shot("pack-screen");
    if (auto tapped = harness->Tap("Canvas/safearea/HeaderBackground/play_btn"); !tapped) return tapped;
    if (auto game = driver->Until([&] { return scenes.CurrentName() == "Gameplay"; }, 2); !game)
        return engine::Error{"the game did not open"};
    std::printf("Packs:");
    for (int id : GameData::PackSelected()) std::printf(" %d", id);
    std::printf("\n");
    return {};
}

engine::Result<void> Demonstration::PlayRound(int round) {
    // Also serves as the wait between rounds: the previous round's last card or dashboard has been
    // closed, and the next title must appear within the limit.
    if (auto shown = driver->Until([this] { return driver->NewRoundShown(); }, 5); !shown)
        return engine::Error{"round " + std::to_string(round) + " did not open"};
    std::printf("\n%s\n  %s\n", driver->TextAt("Canvas/safearea/RoundTitle").c_str(),
                driver->SipText().c_str());
    Shot("new-round");
    if (auto closed = driver->CloseNewRound(30); !closed)
        return engine::Error{"no cards came: " + closed.ErrorText()};
    // The notice takes the place of the cards when none could be loaded, so it is checked before
    // the table is read.
    if (driver->NoticeShown()) {
        Shot("no-content");
        return engine::Error{"no cards could be loaded for round " + std::to_string(round) +
                             " (is the content server running and its catalogue imported?)"};
    }
    Shot("table");
    const GameManage* game = driver->Game();
    // The number of cards comes from the running session; without a game object it is 0 and the
    // loop below does nothing.
    const int cards = game ? game->Session().iChallengeInRoundMax : 0;
    for (int card = 1; card <= cards; ++card) {
        // The driver offers the number of cards it can tap and Pick answers with an index, which
        // keeps the choice tied to the seed.
        auto tapped = driver->TapDeckCard([this](size_t count) { return Pick(count); });
        if (!tapped) return engine::Error{tapped.ErrorText()};
        if (auto open = driver->WaitCardOpen(); !open)
            return engine::Error{"the card did not open: " + open.ErrorText()};
        std::printf("  %-4s %s\n", driver->Progress().c_str(), driver->Statement().c_str());
        // A value of -1 is the rate-us card, which gets a picture of its own; the other cards
        // share the name "card", so only the first of them is saved.
        Shot(tapped.Value() == -1 ? "card-rate-us" : "card");
        if (auto closed = driver->CloseCard(); !closed) return closed;
        // Only in the fifth round is the dashboard answered after each card.
        if (round == 5) {
            if (auto answered = Answer(card); !answered) return answered;
        }
    }
    return {};
}

// Marks each player at random and confirms.
engine::Result<void> Demonstration::Answer(int card) {
    if (!driver->DashboardShown()) return engine::Error{"no dashboard after card " + std::to_string(card)};
    driver->Wait(0.25);  // the dashboard grows into place
    // Must come before the tips are tapped away, or there would be nothing left to picture.
    if (driver->TipShown(1)) Shot("dashboard-tips");
    if (auto tips = driver->TapTipsAway(); !tips) return tips;
    std::string marked;
    for (int row = 1; row <= driver->DashboardRows(); ++row) {
        // One draw for each row, whether or not it is tapped. Adding, dropping or reordering draws
        // changes what a given seed plays from here on.
        if (std::uniform_int_distribution<int>(0, 1)(random) == 0) continue;
        if (auto tapped = driver->TapRow(row); !tapped) return tapped;
        marked += (marked.empty() ? "" : ", ") + driver->RowName(row);
    }
    if (!marked.empty()) Shot("dashboard-marked");
    std::printf("       done by: %s  [%s]\n", marked.empty() ? "nobody" : marked.c_str(),
                driver->SubmitLabel().c_str());
    // Confirms even when nobody was marked, since the game waits for the dashboard either way.
    return driver->Submit();
}

engine::Result<void> Demonstration::PrintRanking() {
    if (auto shown = driver->Until([this] { return driver->RankingShown(); }, 5); !shown)
        return engine::Error{"the ranking did not show"};
    driver->Wait(0.3);
    Shot("ranking");
    std::printf("\nRanking\n");
    // The pages are told apart by their amount, and the first one marks where the round trip ends.
    const std::string first = driver->RankingAmount();
    for (int page = 0; page < 6; ++page) {
        std::string names;
        for (const auto& name : driver->RankingRows()) names += (names.empty() ? "" : ", ") + name;
        std::printf("  %-10s %s\n", driver->RankingAmount().c_str(), names.c_str());
        // Turns the page before comparing, so the first page is printed once and the loop stops on
        // coming back to it. The limit of six ends it if that amount never returns.
        if (auto next = driver->NextRankingPage(); !next) return next;
        if (driver->RankingAmount() == first) break;
    }
    return {};
}

}  // namespace

DemonstrationRequest ParseDemonstration(int argc, char** argv) {
    DemonstrationRequest request;
    bool explicitDemo = false, otherMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option; null when the option stands last.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--demo") {
            explicitDemo = true;
        } else if (arg == "--seed") {
            explicitDemo = true;
            const char* v = value();
            std::uint64_t seed = 0;
            const std::string_view text = v ? v : "";
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            // The whole text must be a number: "12x" stops before its end, an empty text or a
            // minus sign fails to parse, and a number too large for 64 bits reports a range error.
            if (!v || ec != std::errc() || end != text.data() + text.size()) {
                request.error = "--seed needs a whole number";
                return request;
            }
            request.options.seed = seed;
        } else if (arg == "--config" || arg == "--data-dir" || arg == "--assets" || arg == "--shots") {
            const char* v = value();
            if (!v) {
                request.error = std::string(arg) + " needs a value";
                return request;
            }
            if (arg == "--config") request.options.config = v;
            if (arg == "--data-dir") request.options.dataDir = v;
            if (arg == "--assets") request.options.assetsDir = v;
            if (arg == "--shots") request.options.shotsDir = v;
        } else {
            // --headless, --script, --scene, --help ...: the program's own modes.
            otherMode = true;
        }
    }
    // An explicit request always counts; otherwise the demonstration runs only with no display and
    // no other argument.
    request.run = explicitDemo || (!otherMode && !DisplayAvailable());
    // Reached only with --demo or --seed beside another mode, because the default case above
    // already requires that there is none.
    if (request.run && otherMode) {
        request.run = false;
        request.error = "--demo and --seed go with --config, --data-dir, --assets and --shots only";
    }
    return request;
}

int RunDemonstration(const DemonstrationOptions& options) {
    auto file = engine::Config::ChooseFile(options.config, GameConfig::kEnvironmentVariable);
    if (!file) {
        std::fprintf(stderr,
                     "fendry: the demonstration needs a configuration with the content server "
                     "(--config FILE or $FENDRY_CONFIG); ./run writes one\n");
        // 2 means the game never started for want of a usable configuration, while Run returns 1
        // for a game that stopped.
        return 2;
    }
    auto config = engine::Config::Load(*file, GameConfig::Keys());
    if (!config) {
        std::fprintf(stderr, "fendry: %s\n", config.ErrorText().c_str());
        return 2;
    }
    // Without --seed, the clock's count is cut to its last six digits, giving 0 to 999999.
    const std::uint64_t seed = options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000);
    Demonstration demo(options, std::move(config.Value()), seed);
    return demo.Run();
}

const char* DemonstrationHelp() {
    return "\n"
           "Demonstration (the default without a display):\n"
           "  --demo            play a whole game headless against the configured content server,\n"
           "                    printing every round, card and the ranking, with screenshots\n"
           "  --seed N          the same, making the same choices as another run with N\n"
           "  --shots DIR       where the demonstration saves its screenshots (default: a new\n"
           "                    folder under the temporary folder; its path is printed)\n";
}

}  // namespace demo
