// The editor's test screen: a temporary assets folder that holds the
// shipped templates, texts, fonts and sprites and one host scene of its own.
#include "EditorFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/Components.h"
#include "app/custom/CustomChallengeManager.h"
#include "app/data/GameData.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/ui/InputField.h"

namespace fs = std::filesystem;

namespace {

// What the pack screen is to the editor: a screen it covers.
constexpr const char* kHostScene = R"({
  "name": "Canvas",
  "components": [{"type": "Image", "color": [0.09, 0.075, 0.17, 1]}],
  "children": [{"name": "Label", "size": [400, 80], "components": [{"type": "Text", "text": "pack screen"}]}]
})";

}  // namespace

// The folders and files come first, then the harness that is pointed at them, then the writer and
// language, and the scene last, so that the scene loads with everything in place.
EditorScreen::EditorScreen(Options options) {
    const fs::path shipped = engine::DefaultAssetsDir();
    for (const char* sub : {"localization", "fonts", "sprites"})
        fs::create_directory_symlink(shipped / sub, assets.Path() / sub);
    // layouts is a real folder with only templates linked into it, so the host scene can be
    // written beside them without touching the shipped assets.
    fs::create_directories(assets.Path() / "layouts");
    fs::create_directory_symlink(shipped / "layouts" / "templates", assets.Path() / "layouts" / "templates");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // harness is made.
    std::ofstream(assets.Path() / "layouts" / "EditorHost.json") << kHostScene;
    const fs::path configFile = config.Path() / "fendry.conf";
    std::ofstream(configFile) << options.configText;

    engine::HarnessOptions harnessOptions;
    harnessOptions.assetsDir = assets.Path();
    harnessOptions.configFile = configFile;
    harnessOptions.screenSize = options.screenSize;
    harnessOptions.http = options.http;
    harnessOptions.registerComponents = RegisterAppComponents;
    harness = std::make_unique<engine::Harness>(harnessOptions);
    // GameData is shared by the whole process, so what an earlier screen left is cleared before
    // this writer id is set.
    GameData::Reset();
    GameData::SetWriterId(options.writerId);
    EXPECT_TRUE(harness->GetEngine().GetLocalization().SetLanguage(options.language));
    EXPECT_TRUE(harness->LoadScene("EditorHost"));
    // The main menu makes the one overlay before any screen needs it.
    auto& scenes = harness->GetEngine().GetScenes();
    // Cloned under the persistent root, which gives it the path Persistent/Waiting that the tests
    // look up.
    EXPECT_NE(scenes.Clone("templates/Waiting", &scenes.Persistent()), nullptr);
    harness->Step();
}

EditorScreen::~EditorScreen() {
    // The engine goes first, so its objects are gone before the shared data is cleared for the
    // next screen.
    harness.reset();
    GameData::Reset();
}

void EditorScreen::Open(Wait wait) {
    ASSERT_FALSE(harness->IsActive(kEditor)) << "the editor is open already";
    ASSERT_NE(harness->GetEngine().GetScenes().Clone("templates/CustomEditor"), nullptr);
    // Settle waits for transfers to end. With a client that holds its answers until told, it would
    // use up its frames and fail, so such tests ask for OneFrame.
    if (wait == Wait::ForList) {
        Settle();
    } else {
        harness->Step();
    }
}

// Does not wait for transfers; call Settle first if a post must have reached the server.
void EditorScreen::Close() {
    ASSERT_TRUE(harness->Tap(kBack));
    ASSERT_EQ(harness->Find(kEditor), nullptr) << "the back button left the editor open";
}

void EditorScreen::Settle() {
    auto& http = harness->GetEngine().GetHttp();
    // The limit keeps a stuck transfer from hanging the test: 20000 frames with at least 1 ms of
    // sleep each means 20 seconds or more before it gives up.
    for (int frame = 0; frame < 20000 && http.InFlight() > 0; ++frame) {
        harness->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(http.InFlight(), 0u) << "a transfer never ended";
    harness->Step();
}

// Needs an open editor. The reference points into the editor's component, so do not keep it past
// Close.
CustomChallengeManager& EditorScreen::Manager() const {
    engine::Object* editor = harness->Find(kEditor);
    EXPECT_NE(editor, nullptr);
    return *editor->GetComponent<CustomChallengeManager>();
}

engine::InputField& EditorScreen::FieldAt(const std::string& path) const {
    engine::Object* object = harness->Find(path);
    EXPECT_NE(object, nullptr) << path;
    return *object->GetComponent<engine::InputField>();
}

std::vector<std::string> EditorScreen::EntryNames() const {
    std::vector<std::string> names;
    const engine::Object* list = harness->Find(kList);
    // A closed editor gives the same empty result as an empty list, so open the editor before
    // expecting no entries.
    if (!list) return names;
    for (size_t i = 0; i < list->ChildCount(); ++i) {
        const engine::Object* child = list->Child(i);
        // ActiveSelf looks at the entry's own switch, not at its parents.
        if (child->ActiveSelf() && !child->IsDestroyPending()) names.push_back(child->Name());
    }
    return names;
}

std::string EditorScreen::EntryPath(int id) const {
    return std::string(kList) + "/Own_" + std::to_string(id);
}

std::string EditorScreen::EntryText(int id) const {
    auto text = harness->TextOf(EntryPath(id) + "/customchallenge_tmp");
    // The placeholder is made to differ from real card texts, so a comparison fails with the
    // missing id in its message.
    return text ? text.Value() : "<no entry " + std::to_string(id) + ">";
}

std::string EditorScreen::EntryState(int id) const {
    const std::string container = EntryPath(id) + "/OnOffButton_container/";
    const bool on = harness->IsActive(container + "on_button");
    const bool off = harness->IsActive(container + "off_button");
    if (on != off) return on ? "on" : "off";
    return on ? "both" : "none";
}

// Starts from the list with no other screen open. When it returns the post has ended, so the
// stored rows can be read at once.
void EditorScreen::AddThroughScreen(const std::string& text) {
    ASSERT_TRUE(harness->Tap(kAdd));
    ASSERT_TRUE(harness->IsActive(kAddScreen));
    ASSERT_TRUE(harness->Type(kNewField, text));
    ASSERT_TRUE(harness->Tap(kValid));
    Settle();
}

void EditorScreen::EditThroughScreen(int id, const std::string& appended) {
    ASSERT_TRUE(harness->Tap(EntryPath(id) + "/EditButton"));
    ASSERT_TRUE(harness->IsActive(kEditScreen));
    // The field already holds the card's text, so "drinks" with ", twice" typed becomes "drinks,
    // twice".
    ASSERT_TRUE(harness->Type(kEditField, appended));
    Settle();
}

std::vector<StoredCard> StoredCardsOf(const fs::path& database, const std::string& writer) {
    std::vector<StoredCard> cards;
    sqlite3* db = nullptr;
    // Read-only, so a wrong path fails here and does not create an empty database.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << database;
        // SQLite can hand out a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return cards;
    }
    // The server process may hold a lock on the file; wait up to 10 seconds for it and do not fail
    // at once.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "SELECT id, user, language, content, ison FROM QuorbelFromUser WHERE user = ?1 ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        // Parameters count from 1, but the result columns read below count from 0.
        sqlite3_bind_text(statement, 1, writer.data(), static_cast<int>(writer.size()), SQLITE_TRANSIENT);
        // A NULL column gives a null pointer and zero bytes, and so an empty string. Taking the
        // length from SQLite keeps text after an embedded zero byte. The copy is needed because
        // the pointer is only valid until the next step.
        const auto text = [&](int column) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            cards.push_back({sqlite3_column_int(statement, 0), text(1), text(2), text(3),
                             sqlite3_column_int(statement, 4)});
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // The statement has to be finalized before the close, which refuses while one is open. After a
    // failed prepare it is null, and finalizing null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return cards;
}
