// The custom card editor on a small host scene, driven headless as a player
// would: the pack screen's part (cloning the editor over the screen) is
// played by the test, and the app-wide waiting overlay is cloned once as the
// main menu would. The content server is whatever the configuration points
// at (the real one on loopback, an unused port) or a test HTTP client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "engine/core/Math.h"
#include "engine/harness/Harness.h"
#include "engine/net/HttpClient.h"

namespace engine {
class InputField;
class Object;
}  // namespace engine
class CustomChallengeManager;

class EditorScreen {
public:
    struct Options {
        std::string configText;  // the configuration file's lines
        std::shared_ptr<engine::HttpClient> http;
        engine::Vec2 screenSize{540, 960};
        std::string language = "English";
        std::string writerId;
    };

    static constexpr const char* kEditor = "Canvas/CustomEditor";
    static constexpr const char* kList = "Canvas/CustomEditor/Frame/safearea/List/Viewport/Content";
    static constexpr const char* kAdd = "Canvas/CustomEditor/Frame/safearea/add_btn";
    static constexpr const char* kBack = "Canvas/CustomEditor/Frame/safearea/Header/back_btn";
    static constexpr const char* kNotice = "Canvas/CustomEditor/Frame/Notice";
    static constexpr const char* kAddScreen = "Canvas/CustomEditor/Frame/ScreenAdd";
    static constexpr const char* kNewField = "Canvas/CustomEditor/Frame/ScreenAdd/Panel/NewField";
    static constexpr const char* kValid = "Canvas/CustomEditor/Frame/ScreenAdd/Panel/ValidButton";
    static constexpr const char* kCancel = "Canvas/CustomEditor/Frame/ScreenAdd/Panel/CancelButton";
    static constexpr const char* kAddHint = "Canvas/CustomEditor/Frame/ScreenAdd/Panel/Hint";
    static constexpr const char* kAddCounter = "Canvas/CustomEditor/Frame/ScreenAdd/Panel/Counter";
    static constexpr const char* kEditScreen = "Canvas/CustomEditor/Frame/EditScreen";
    static constexpr const char* kEditField = "Canvas/CustomEditor/Frame/EditScreen/Panel/EditField";
    static constexpr const char* kDone = "Canvas/CustomEditor/Frame/EditScreen/Panel/DoneButton";
    static constexpr const char* kEditCounter = "Canvas/CustomEditor/Frame/EditScreen/Panel/Counter";
    static constexpr const char* kOverlayCancel = "Persistent/Waiting/Background/CancelButton";

    explicit EditorScreen(Options options);
    ~EditorScreen();
    EditorScreen(const EditorScreen&) = delete;
    EditorScreen& operator=(const EditorScreen&) = delete;

    engine::Harness& H() { return *harness; }

    // Clones the editor as the pack screen's custom button does and waits
    // until its list fetch has ended (or only runs one frame, for a test
    // client that answers when told).
    enum class Wait { ForList, OneFrame };
    void Open(Wait wait = Wait::ForList);
    // Taps the back button; the editor is gone after the frame.
    void Close();
    // Steps frames, giving transfers real time, until nothing is in flight;
    // then one frame more so answers are shown.
    void Settle();

    CustomChallengeManager& Manager() const;
    engine::InputField& FieldAt(const std::string& path) const;

    // The entries' names in list order (entries being removed left out).
    std::vector<std::string> EntryNames() const;
    std::string EntryPath(int id) const;
    std::string EntryText(int id) const;
    // Which of the two state buttons shows: "on", "off", or "both"/"none"
    // when the entry is broken.
    std::string EntryState(int id) const;

    // Adds a card through the add screen: add button, typing, save.
    void AddThroughScreen(const std::string& text);
    // Edits through the entry's edit button: the text typed is appended to
    // the card's text, then return ends the edit.
    void EditThroughScreen(int id, const std::string& appended);

private:
    TempFolder assets{"fendry-editor-assets"};
    TempFolder config{"fendry-editor-config"};
    std::unique_ptr<engine::Harness> harness;
};

// Reads the custom cards table of the server's database file, as stored.
struct StoredCard {
    int id = 0;
    std::string user;
    std::string language;
    std::string content;
    int ison = 0;
    friend bool operator==(const StoredCard&, const StoredCard&) = default;
};
std::vector<StoredCard> StoredCardsOf(const std::filesystem::path& database, const std::string& writer);
