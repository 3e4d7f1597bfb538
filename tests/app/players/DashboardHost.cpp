// Fixture of the dashboard and ranking tests.
#include "DashboardHost.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Text.h"

namespace scoringtest {
namespace fs = std::filesystem;

namespace {

// Prepares what the ranking and dashboard tests run on and reads back what a screen shows.
// HostAssets fills a temporary folder with links to the repository's assets and writes extra
// scenes there through Write, one of them built by TableScene. Options then points a harness at
// that folder, so the HostAssets object has to exist first. SetRoster fills the static GameData
// that screens read, and belongs before the scene is loaded. OpenDashboard needs a scene already
// loaded, since it clones into it.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
}

// The game scene as it looks in round 5, without its controller (so no game
// runs): its table with two deck cards on it and its top bar, which the game
// keeps over every covering screen.
std::string TableScene(const fs::path& gameplay) {
    std::ifstream in(gameplay);
    nlohmann::json scene = nlohmann::json::parse(in);
    auto& components = scene["components"];
    for (auto it = components.begin(); it != components.end();) {
        // erase returns the iterator to the element after the removed one, so the iterator moves
        // on by itself only when the component is kept; stepping in both cases would skip a
        // neighbour.
        it = (*it)["type"] == "GameManage" ? components.erase(it) : it + 1;
    }
    for (auto& child : scene["children"]) {
        if (child["name"] == "safearea") {
            for (auto& part : child["children"]) {
                // The text is set on the first component, so RoundTitle must list its text
                // component first.
                if (part["name"] == "RoundTitle") part["components"][0]["text"] = "Round 5";
            }
        }
        if (child["name"] != "Table") continue;
        for (auto& part : child["children"]) {
            if (part["name"] != "Deck") continue;
            // Assigning replaces whatever children the deck had, so exactly these two cards lie
            // there, turned opposite ways.
            part["children"] = nlohmann::json::parse(R"([
              {"name": "Deck1", "anchor": [0.35, 0.4], "size": [150, 210], "rotation": -20,
               "components": [{"type": "Image", "sprite": "AppElements/Cards/Pack0"}, {"type": "Button"}]},
              {"name": "Deck2", "anchor": [0.65, 0.55], "size": [150, 210], "rotation": 25,
               "components": [{"type": "Image", "sprite": "AppElements/Cards/Pack2"}, {"type": "Button"}]}
            ])");
        }
    }
    return scene.dump();
}

constexpr const char* StandInScene = R"({
  "name": "Canvas",
  "comment": "Stand-in for a scene another screen provides.",
  "components": [{"type": "Image", "color": [0, 0, 0, 1]}]
})";

}  // namespace

// Layouts are linked file by file into a real folder, unlike the three folders linked whole, so
// that new scenes can be put beside them without landing in the repository.
HostAssets::HostAssets() {
    const fs::path repo = engine::DefaultAssetsDir();
    for (const char* part : {"sprites", "fonts", "localization"}) {
        fs::create_directory_symlink(repo / part, Path() / part);
    }
    const fs::path layouts = Path() / "layouts";
    fs::create_directory(layouts);
    for (const auto& entry : fs::directory_iterator(repo / "layouts")) {
        fs::create_symlink(entry.path(), layouts / entry.path().filename());
    }
    if (!fs::exists(layouts / "Level.json")) Write(layouts / "Level.json", StandInScene);
    Write(layouts / "DashboardTable.json", TableScene(repo / "layouts" / "Gameplay.json"));
}

engine::HarnessOptions Options(const HostAssets& assets, engine::Vec2 screen) {
    engine::HarnessOptions options;
    options.assetsDir = assets.Path();
    options.screenSize = screen;
    options.registerComponents = RegisterAppComponents;
    return options;
}

// Makes new Player objects on every call, so flags set on earlier ones, such as notDrinking, are
// gone; set them after this call.
void SetRoster(const std::vector<std::pair<std::string, int>>& players) {
    GameData::PlayerList list;
    for (const auto& [name, points] : players) {
        list.push_back(std::make_shared<PlayerClass::Player>(name, "", points));
    }
    GameData::SetPlayersList(std::move(list));
}

std::vector<std::string> ShownRows(const engine::Harness& harness, const std::string& contentPath) {
    std::vector<std::string> rows;
    const engine::Object* content = harness.Find(contentPath);
    // The path comes back as a row, so a comparison with expected rows fails with the missing list
    // named instead of passing as an empty one.
    if (!content) return {"<no list " + contentPath + ">"};
    for (size_t i = 0; i < content->ChildCount(); ++i) {
        const engine::Object* row = content->Child(i);
        if (!row->ActiveSelf() || row->IsDestroyPending()) continue;
        const auto* label = row->GetComponentInChildren<engine::Text>();
        rows.push_back(label ? label->GetText() : "<row without text>");
    }
    return rows;
}

::testing::AssertionResult OpenDashboard(engine::Harness& harness) {
    auto& scenes = harness.GetEngine().GetScenes();
    if (!scenes.Clone("templates/Round5PlayerPanel")) {
        return ::testing::AssertionFailure() << "the dashboard template did not clone";
    }
    // The index is taken after cloning, so it counts the dashboard too and puts the bar behind it
    // in sibling order.
    if (engine::Object* bar = harness.Find("Canvas/safearea"))
        bar->SetSiblingIndex(scenes.Root()->ChildCount());
    harness.Step();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SaveAndCheckScreenshot(engine::Harness& harness, const fs::path& file,
                                                  engine::Vec2 size) {
    // The bound has to be exceeded: more than 49 colours is the 50 the header promises.
    return testshots::SaveAndCheck(harness, file, testshots::ShotCheck::Colours(49, 3).Sized(size));
}

}  // namespace scoringtest
