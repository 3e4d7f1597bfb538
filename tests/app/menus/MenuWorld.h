// The menus driven headless as a person would: a data folder that outlives
// one run of the app, so a test can restart the app and find what it kept.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "app/engagement/WarningManager.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/Bitmap.h"

namespace menutest {

inline constexpr const char* kRoster = "Canvas/safearea/players_container/Scroll View/Viewport/Content";
inline constexpr const char* kPacks = "Canvas/safearea/Pack_Container/Scroll View/Viewport/Content";

class MenuWorld {
public:
    enum class FirstLanguage { English, FromSystem };

    // The first run speaks English unless the test lets the system choose,
    // so the machine's own locale never changes what a test reads.
    explicit MenuWorld(engine::Vec2 screen = {540, 960}, FirstLanguage first = FirstLanguage::English,
                       std::shared_ptr<engine::HttpClient> http = nullptr, std::filesystem::path config = {})
        : screen(screen), http(std::move(http)), config(std::move(config)) {
        Start();
        if (first == FirstLanguage::English) E().GetLocalization().SetLanguage("English");
    }
    ~MenuWorld() {
        harness.reset();
        GameData::Reset();
    }

    // A new run of the app on the same data folder: the process-wide store
    // starts empty again, as it does after a restart.
    void Restart() {
        harness.reset();
        Start();
    }
    // A restart with something done to the folder while the app is not
    // running (nothing of the app can write over it then).
    void Restart(const std::function<void()>& whileStopped) {
        harness.reset();
        whileStopped();
        Start();
    }

    // The main menu's daily warning is taken as read today unless a test
    // asks for it: from now on (and after restarts) it shows as on a new day.
    void ShowDailyWarning() {
        dailyWarning = true;
        E().GetSettings().DeleteKey("dateLastWaring");
    }
    // A new run as the very first: the day's warning and the reminders'
    // permission dialog both show (they do for every later restart too).
    void StartAsFirstRun() {
        dailyWarning = true;
        firstRun = true;
        harness.reset();
        std::filesystem::remove(data.Path() / "Notifications.json");
        Start();
        E().GetSettings().DeleteKey("dateLastWaring");
    }
    // The reminders' permission dialog, answered yes; true when it was there.
    bool PassPermissionDialog() {
        if (!harness->IsActive("Persistent/Alert")) return false;
        return static_cast<bool>(harness->Tap("Persistent/Alert/Positive"));
    }
    // As the group does on the first main menu of a day: reads the warning
    // and taps its OK control; true when it was there.
    bool PassDailyWarning() {
        if (!harness->IsActive("Canvas/Warning")) return false;
        return static_cast<bool>(harness->Tap("Canvas/Warning/Background/ok_btn"));
    }

    engine::Harness& H() { return *harness; }
    engine::Engine& E() { return harness->GetEngine(); }
    const std::filesystem::path& Data() const { return data.Path(); }

    std::string File(const std::string& name) const {
        std::ifstream in(data.Path() / name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        std::ofstream(data.Path() / name) << text;
    }

    // A tap on an object found in code (rows share no fixed path), through
    // the same hit test as a finger.
    void TapObject(const engine::Object& object) {
        harness->AwaitCloseGuard();
        E().GetInput().TapObject(object);
        harness->Step();
    }
    // As a person would: wheel the list until the object is under the
    // pointer, then tap it through the hit test. False when it never came.
    bool TapInList(const std::string& path, const std::string& viewportPath) {
        auto* target = harness->Find(path);
        const auto* viewport = harness->Find(viewportPath);
        if (!target || !viewport) return false;
        auto& input = E().GetInput();
        for (int notch = 0; notch < 40; ++notch) {
            const engine::Vec2 centre = target->GetTransform().WorldCenter();
            for (auto* hit = input.HitTest(centre); hit; hit = hit->Parent()) {
                if (hit == target) {
                    TapObject(*target);
                    return true;
                }
            }
            // Down the list while the object lies below the viewport's middle, up while above.
            const engine::Vec2 middle = viewport->GetTransform().WorldCenter();
            input.Wheel(middle, centre.y > middle.y ? -1.0f : 1.0f);
            harness->Step();
        }
        return false;
    }
    void Key(const std::string& name) {
        E().GetInput().KeyDown(name);
        harness->Step();
    }

    // The roster's rows as shown: the active clones in the list, in order.
    std::vector<engine::Object*> Rows() const {
        std::vector<engine::Object*> rows;
        const engine::Object* list = harness->Find(kRoster);
        if (!list) return rows;
        for (size_t i = 0; i < list->ChildCount(); ++i) {
            engine::Object* child = list->Child(i);
            if (child->ActiveSelf() && !child->IsDestroyPending() && child->Name().rfind("Player", 0) == 0 &&
                child->Name() != "Player")
                rows.push_back(child);
        }
        return rows;
    }

private:
    void Start() {
        GameData::Reset();
        engine::HarnessOptions options;
        options.dataDir = data.Path();
        options.screenSize = screen;
        options.registerComponents = RegisterAppComponents;
        options.http = http;
        options.configFile = config;
        // The reminders' permission taken as answered unless the test runs as a first run.
        if (!firstRun)
            std::ofstream(data.Path() / "Notifications.json") << R"({"permission": true, "pending": []})";
        harness = std::make_unique<engine::Harness>(options);
        if (!dailyWarning)
            E().GetSettings().SetString("dateLastWaring", WarningManager::LocalDate(GameData::CurrentTime()));
    }

    TempFolder data{"fendry-menus"};
    engine::Vec2 screen;
    std::shared_ptr<engine::HttpClient> http;
    std::filesystem::path config;
    std::unique_ptr<engine::Harness> harness;
    bool dailyWarning = false;
    bool firstRun = false;
};

}  // namespace menutest
