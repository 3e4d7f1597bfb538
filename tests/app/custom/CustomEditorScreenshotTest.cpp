// Pictures of the editor as a player sees it, in both languages at the
// smallest and the tallest phone shapes: the list with entries (one switched
// off, one as long as a card can be), the add screen, the overlay while a
// new card is saved, the edit screen and the hint after a blank edit.
// They are saved under build/screenshots/editor/ for people to look at; the
// test checks that each is a real picture with the entries on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "EditorFixture.h"
#include "app/ScreenShapes.h"
#include "common/FakeHttpClient.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace {

namespace fs = std::filesystem;

struct Shape {
    int width;
    int height;
};

struct Language {
    const char* name;
    const char* list;     // the list fetch's answer
    const char* newCard;  // typed on the add screen
    int firstId;
    int longestId;
};

const Language kLanguages[] = {
    {"English",
     R"([{"id":11,"content":"Everyone who has ever sent a message to the wrong person drinks.","ison":1},)"
     R"({"id":12,"content":"The last one to touch their nose tells a secret. \ud83c\udf7b \u05e9\u05dc\u05d5\u05dd","ison":0},)"
     R"({"id":13,"content":"Whoever has travelled the furthest from home this year picks someone to drink twice, )"
     R"(and that person tells the story of their worst holiday, with every detail, while the others )"
     R"(guess which parts are true and which are made up. Cheers!","ison":1}])",
     "Whoever can say it's \"Ann's\" turn fastest", 11, 13},
    {"French",
     R"([{"id":21,"content":"Tous ceux qui ont déjà envoyé un message à la mauvaise personne boivent.","ison":1},)"
     R"({"id":22,"content":"Le dernier à toucher son nez raconte un secret.","ison":0},)"
     R"({"id":23,"content":"Celui qui a voyagé le plus loin cette année choisit quelqu'un qui boit deux fois, )"
     R"(et cette personne raconte ses pires vacances, dans le moindre détail, pendant que les autres )"
     R"(devinent ce qui est vrai et ce qui est inventé. Santé !","ison":1}])",
     "Celui qui dit « c'est à toi » le plus vite", 21, 23},
};

engine::HttpResult Answer(std::string body) {
    engine::HttpResult result;
    result.status = 200;
    result.body = std::move(body);
    return result;
}

// Distinct colours on a coarse grid: a blank or single-colour picture has few.
size_t Colours(const engine::Bitmap& image) {
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; y += 4) {
        for (int x = 0; x < image.width; x += 4) {
            const uint8_t* p = image.At(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    return colours.size();
}

// Pixels of the card-paper face inside an object's rectangle on the picture.
int FacePixels(const engine::Bitmap& image, const engine::Object& object) {
    const auto quad = object.GetTransform().WorldQuad();
    int count = 0;
    for (int y = static_cast<int>(quad.corner[0].y); y < static_cast<int>(quad.corner[2].y); y += 2) {
        for (int x = static_cast<int>(quad.corner[0].x); x < static_cast<int>(quad.corner[2].x); x += 2) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const uint8_t* p = image.At(x, y);
            if (p[0] > 240 && p[1] > 230 && p[2] > 215 && p[2] < 245) ++count;
        }
    }
    return count;
}

// The editor at the shape, in the language, on the given fake server.
EditorScreen::Options ShapedOptions(Shape shape, const Language& language,
                                    std::shared_ptr<FakeHttpClient> http) {
    EditorScreen::Options options;
    options.configText = "content_host = content.invalid:443\n";
    options.http = std::move(http);
    options.screenSize = {static_cast<float>(shape.width), static_cast<float>(shape.height)};
    options.language = language.name;
    options.writerId = "1234567812345678123";
    return options;
}

TEST(EditorScreenshots, ListAddAndEditScreensInEveryLanguageAndShape) {
    const fs::path folder = ProjectBinDir().parent_path() / "screenshots" / "editor";
    fs::create_directories(folder);
    for (const Shape shape : {Shape{540, 960}, Shape{1000, 2100}, Shape{1071, 2379}}) {
        for (const auto& language : kLanguages) {
            const std::string tag = std::string(language.name) + "-" + std::to_string(shape.width) + "x" +
                                    std::to_string(shape.height);
            SCOPED_TRACE(tag);
            auto http = std::make_shared<FakeHttpClient>();
            EditorScreen screen(ShapedOptions(shape, language, http));
            screen.Open(EditorScreen::Wait::OneFrame);
            http->AnswerNext(Answer(language.list));
            screen.H().Step(3);
            ASSERT_EQ(screen.EntryNames().size(), 3u);

            // Saves the picture and checks it: its size, that it is no blank
            // screen, and that the card-paper face of what it shows is drawn.
            const auto shoot = [&](const std::string& what, const std::string& facePath) {
                const fs::path file = folder / (tag + "-" + what + ".png");
                ASSERT_TRUE(screen.H().Screenshot(file));
                auto image = engine::LoadPng(file, 3);
                ASSERT_TRUE(image) << image.ErrorText();
                EXPECT_EQ(image.Value().width, shape.width);
                EXPECT_EQ(image.Value().height, shape.height);
                EXPECT_GT(Colours(image.Value()), 60u) << file << " is nearly blank";
                if (facePath.empty()) return;
                const engine::Object* face = screen.H().Find(facePath);
                ASSERT_NE(face, nullptr) << facePath;
                EXPECT_GT(FacePixels(image.Value(), *face), 2000) << facePath << " was not drawn in " << file;
            };

            shoot("list", screen.EntryPath(language.firstId));
            // The longest card is the last one: the player scrolls down to it.
            ASSERT_TRUE(screen.H().Drag(screen.EntryPath(language.firstId), {0, -600}));
            ASSERT_TRUE(screen.H().Tap(screen.EntryPath(language.longestId) + "/EditButton"));
            screen.H().Step(2);
            shoot("edit", EditorScreen::kEditField);
            // The player clears the card and leaves: nothing is posted, a hint says why.
            screen.FieldAt(EditorScreen::kEditField).SetText("");
            ASSERT_TRUE(screen.H().Tap(EditorScreen::kDone));
            screen.H().Step(2);
            ASSERT_TRUE(screen.H().IsActive(EditorScreen::kNotice));
            EXPECT_EQ(http->Waiting(), 0u) << "a blank edit was posted";
            shoot("blank-edit", screen.EntryPath(language.longestId));

            ASSERT_TRUE(screen.H().Tap(EditorScreen::kAdd));
            ASSERT_TRUE(screen.H().Type(EditorScreen::kNewField, language.newCard));
            screen.H().Step(2);
            shoot("add", EditorScreen::kNewField);
            // Saving: the overlay covers the editor until the server answers.
            ASSERT_TRUE(screen.H().Tap(EditorScreen::kValid));
            screen.H().Step(10);
            ASSERT_TRUE(screen.H().IsActive("Persistent/Waiting"));
            shoot("saving", "");
            http->AnswerNext(Answer("99"));
            screen.H().Step(2);
            ASSERT_EQ(screen.EntryNames().size(), 4u);
        }
    }
}

}  // namespace

namespace {

bool Inside(const engine::Object& object, int width, int height) {
    const auto quad = object.GetTransform().WorldQuad();
    for (const auto& c : quad.corner) {
        if (c.x < -0.5f || c.y < -0.5f || c.x > width + 0.5f || c.y > height + 0.5f) return false;
    }
    return true;
}

// A landscape window is far shorter than the portrait canvas: the editor
// keeps its portrait shape, smaller, and every control stays on screen.
TEST(EditorScreenshots, ALandscapeWindowKeepsEveryControlInside) {
    const int width = 1280;
    const int height = 720;
    auto http = std::make_shared<FakeHttpClient>();
    EditorScreen::Options options;
    options.configText = "content_host = content.invalid:443\n";
    options.http = http;
    options.screenSize = {static_cast<float>(width), static_cast<float>(height)};
    options.writerId = "1234567812345678123";
    EditorScreen screen(std::move(options));
    screen.Open(EditorScreen::Wait::OneFrame);
    http->AnswerNext(Answer(kLanguages[0].list));
    screen.H().Step(3);

    for (const char* path : {EditorScreen::kBack, EditorScreen::kAdd}) {
        ASSERT_NE(screen.H().Find(path), nullptr);
        EXPECT_TRUE(Inside(*screen.H().Find(path), width, height)) << path;
    }
    ASSERT_TRUE(screen.H().Tap(screen.EntryPath(11) + "/OnOffButton_container/on_button"));
    ASSERT_TRUE(screen.H().Tap(EditorScreen::kAdd));
    for (const char* path : {EditorScreen::kNewField, EditorScreen::kValid, EditorScreen::kCancel}) {
        EXPECT_TRUE(Inside(*screen.H().Find(path), width, height)) << path;
    }
    const fs::path folder = ProjectBinDir().parent_path() / "screenshots" / "editor";
    fs::create_directories(folder);
    ASSERT_TRUE(screen.H().Screenshot(folder / "English-1280x720-add.png"));
    ASSERT_TRUE(screen.H().Tap(EditorScreen::kCancel));
    ASSERT_TRUE(screen.H().Screenshot(folder / "English-1280x720-list.png"));
}

}  // namespace

namespace {

// The notices of writes the server did not take, over the add screen (a new
// card refused for the card limit: the longest text) and over the reopened
// edit screen (an edit without a connection), at the phone shapes and a
// landscape window; the notice and the kept text stay on screen.
TEST(EditorScreenshots, AWriteThatFailedKeepsTheTextAndSaysWhy) {
    const fs::path folder = ProjectBinDir().parent_path() / "screenshots" / "editor";
    fs::create_directories(folder);
    for (const Shape shape : {Shape{540, 960}, Shape{1000, 2100}, Shape{1280, 720}}) {
        for (const auto& language : kLanguages) {
            const std::string tag = std::string(language.name) + "-" + std::to_string(shape.width) + "x" +
                                    std::to_string(shape.height);
            SCOPED_TRACE(tag);
            auto http = std::make_shared<FakeHttpClient>();
            EditorScreen screen(ShapedOptions(shape, language, http));
            screen.Open(EditorScreen::Wait::OneFrame);
            http->AnswerNext(Answer(language.list));
            screen.H().Step(3);
            const auto shoot = [&](const std::string& what, const std::string& kept) {
                const fs::path file = folder / (tag + "-" + what + ".png");
                ASSERT_TRUE(screen.H().Screenshot(file));
                auto image = engine::LoadPng(file, 3);
                ASSERT_TRUE(image) << image.ErrorText();
                EXPECT_GT(Colours(image.Value()), 60u) << file << " is nearly blank";
                ASSERT_TRUE(screen.H().IsActive(EditorScreen::kNotice)) << what;
                EXPECT_TRUE(Inside(*screen.H().Find(EditorScreen::kNotice), shape.width, shape.height))
                    << what;
                EXPECT_GT(FacePixels(image.Value(), *screen.H().Find(kept)), 2000) << kept << " in " << file;
            };

            ASSERT_TRUE(screen.H().Tap(EditorScreen::kAdd));
            ASSERT_TRUE(screen.H().Type(EditorScreen::kNewField, language.newCard));
            ASSERT_TRUE(screen.H().Tap(EditorScreen::kValid));
            engine::HttpResult limit;
            limit.status = 403;
            limit.body = "refused: a writer keeps at most 500 cards";
            http->AnswerNext(limit);
            screen.H().Step(2);
            EXPECT_EQ(screen.FieldAt(EditorScreen::kNewField).GetText(), language.newCard);
            shoot("save-refused", EditorScreen::kNewField);
            ASSERT_TRUE(screen.H().Tap(EditorScreen::kCancel));

            ASSERT_TRUE(screen.H().Tap(screen.EntryPath(language.firstId) + "/EditButton"));
            ASSERT_TRUE(screen.H().Type(EditorScreen::kEditField, " !"));
            engine::HttpResult offline;
            offline.transportError = "Could not connect to server";
            http->AnswerNext(offline);
            screen.H().Step(2);
            shoot("edit-offline", EditorScreen::kEditField);
            // The player gives up on the edit: a blank field posts nothing.
            screen.FieldAt(EditorScreen::kEditField).SetText("");
            ASSERT_TRUE(screen.H().Tap(EditorScreen::kDone));
            ASSERT_EQ(http->Waiting(), 0u);

            // A switch the server refused for going too fast: the card is on again.
            ASSERT_TRUE(
                screen.H().Tap(screen.EntryPath(language.firstId) + "/OnOffButton_container/on_button"));
            engine::HttpResult busy;
            busy.status = 429;
            http->AnswerNext(busy);
            screen.H().Step(2);
            EXPECT_EQ(screen.EntryState(language.firstId), "on");
            shoot("switch-too-fast", screen.EntryPath(language.firstId));
        }
    }
}

}  // namespace

namespace {

// The editor's Share and Add a code, as a player sees them in both
// languages at the phone shapes and a landscape window: the code the server
// made, large, and another group's code added; every control inside the
// window and every text whole.
TEST(EditorScreenshots, TheShareCodeAndAddingACode) {
    const fs::path folder = ProjectBinDir().parent_path() / "screenshots" / "editor";
    fs::create_directories(folder);
    const std::string share = "Canvas/CustomEditor/Frame/safearea/Share/ShareCode";
    for (const Shape shape : {Shape{540, 960}, Shape{1000, 2100}, Shape{1280, 720}}) {
        for (const auto& language : kLanguages) {
            const std::string tag = std::string(language.name) + "-" + std::to_string(shape.width) + "x" +
                                    std::to_string(shape.height);
            SCOPED_TRACE(tag);
            auto http = std::make_shared<FakeHttpClient>();
            EditorScreen screen(ShapedOptions(shape, language, http));
            screen.Open(EditorScreen::Wait::OneFrame);
            http->AnswerNext(Answer(language.list));
            screen.H().Step(3);
            const auto whole = [&](const std::string& path) {
                const engine::Object* object = screen.H().Find(path);
                ASSERT_NE(object, nullptr) << path;
                EXPECT_TRUE(Inside(*object, shape.width, shape.height)) << path;
                if (const auto* text = object->GetComponent<engine::Text>()) {
                    EXPECT_TRUE(text->CurrentLayout().fits)
                        << path << ": \"" << text->GetText() << "\" is cut";
                }
            };
            for (const char* part : {"/Row/ShareButton/Label", "/Row/AddCodeButton/Label"})
                whole(share + part);
            ASSERT_TRUE(screen.H().Screenshot(folder / (tag + "-share-row.png")));

            ASSERT_TRUE(screen.H().Tap(share + "/Row/ShareButton"));
            ASSERT_EQ(http->Waiting(), 1u);
            http->AnswerNext(Answer("K7PQ3M"));
            screen.H().Step(3);
            EXPECT_EQ(screen.H().TextOf(share + "/Panel/Box/Code/Text").Value(), "K7PQ3M");
            for (const char* part : {"/Panel/Box/Title", "/Panel/Box/Code/Text", "/Panel/Box/Message",
                                     "/Panel/Box/CloseButton/Label"})
                whole(share + part);
            ASSERT_TRUE(screen.H().Screenshot(folder / (tag + "-share-code.png")));
            // The panel covers the whole editor: its add button is out of reach.
            EXPECT_FALSE(screen.H().Tap(EditorScreen::kAdd)) << "the add button shows through the panel";
            EXPECT_FALSE(screen.H().IsActive(EditorScreen::kAddScreen));
            ASSERT_TRUE(screen.H().Tap(share + "/Panel/Box/CloseButton"));

            ASSERT_TRUE(screen.H().Tap(share + "/Row/AddCodeButton"));
            ASSERT_TRUE(screen.H().Type(share + "/Panel/Box/Field", "p33 hwy"));
            ASSERT_TRUE(screen.H().Tap(share + "/Panel/Box/AddButton"));
            ASSERT_EQ(http->Waiting(), 1u);
            http->AnswerNext(Answer(R"([{"id":41,"content":"one"},{"id":42,"content":"two"}])"));
            screen.H().Step(3);
            for (const char* part : {"/Panel/Box/Title", "/Panel/Box/Field", "/Panel/Box/Message",
                                     "/Panel/Box/AddButton/Label", "/Panel/Box/CloseButton/Label"})
                whole(share + part);
            EXPECT_NE(screen.H().TextOf(share + "/Panel/Box/Message").Value().find("P33HWY"),
                      std::string::npos);
            ASSERT_TRUE(screen.H().Screenshot(folder / (tag + "-add-code.png")));
        }
    }
}

}  // namespace

namespace {

// The editor in landscape windows, in both languages: the list, a new card
// being typed, an edit of the longest card and the code panel keep a phone's
// type and targets, stay inside the window, and the typed text is shown
// whole in its field.
class LandscapeEditor : public ::testing::TestWithParam<engine::Vec2> {};

TEST_P(LandscapeEditor, EveryEditorScreenKeepsAPhonesSizes) {
    const engine::Vec2 window = GetParam();
    const Shape shape{static_cast<int>(window.x), static_cast<int>(window.y)};
    const std::string share = "Canvas/CustomEditor/Frame/safearea/Share/ShareCode";
    for (const auto& language : kLanguages) {
        SCOPED_TRACE(std::string(language.name) + " at " + screenshapes::Name(window));
        auto http = std::make_shared<FakeHttpClient>();
        EditorScreen screen(ShapedOptions(shape, language, http));
        auto& h = screen.H();
        screen.Open(EditorScreen::Wait::OneFrame);
        http->AnswerNext(Answer(language.list));
        h.Step(3);
        ASSERT_EQ(screen.EntryNames().size(), 3u);
        const float canvas = h.GetEngine().GetScreen().CanvasScale();
        const auto expectSizes = [&](const std::string& what, const std::string& root) {
            SCOPED_TRACE(what);
            const engine::Object* part = h.Find(root);
            ASSERT_NE(part, nullptr) << root;
            screenshapes::ExpectPhoneSizes(*part, canvas, window);
            screenshapes::ExpectInsideWindow(*h.Find("Canvas"), window, what);
            // The look sweep keeps a picture of each for people to look at.
            if (testshots::SweepWanted()) {
                const std::string name = std::string(language.name) + "-" + screenshapes::Name(window) +
                                         "-landscape-" + what + ".png";
                EXPECT_TRUE(testshots::SaveAndCheck(h, testshots::Folder("editor") / name));
            }
        };
        const auto expectTextWhole = [&](const std::string& path, const std::string& typed) {
            const auto* text = h.Find(path + "/Text")->GetComponent<engine::Text>();
            EXPECT_EQ(text->GetText(), typed);
            EXPECT_TRUE(text->CurrentLayout().fits) << path << " hides some of \"" << typed << "\"";
        };

        expectSizes("list", EditorScreen::kEditor);
        // The list beside the header, not squeezed under it: a whole card shows.
        const auto list = h.Find("Canvas/CustomEditor/Frame/safearea/List")->GetTransform().WorldQuad();
        const float unit = std::min(window.x, window.y) / 540;
        EXPECT_GE((list.corner[2].y - list.corner[0].y) / unit, 232.0f) << "the list's height";

        ASSERT_TRUE(h.Tap(EditorScreen::kAdd));
        ASSERT_TRUE(h.Type(EditorScreen::kNewField, language.newCard));
        h.Step(2);
        expectSizes("new-card", EditorScreen::kEditor);
        expectTextWhole(EditorScreen::kNewField, language.newCard);
        ASSERT_TRUE(h.Tap(EditorScreen::kCancel));

        ASSERT_TRUE(h.Drag(screen.EntryPath(language.firstId), {0, -600}));
        ASSERT_TRUE(h.Tap(screen.EntryPath(language.longestId) + "/EditButton"));
        h.Step(2);
        expectSizes("edit-card", EditorScreen::kEditor);
        expectTextWhole(EditorScreen::kEditField, screen.EntryText(language.longestId));
        ASSERT_TRUE(h.Tap(EditorScreen::kDone));
        h.Step(2);

        ASSERT_TRUE(h.Tap(share + "/Row/AddCodeButton"));
        ASSERT_TRUE(h.Type(share + "/Panel/Box/Field", "p33 hwy"));
        h.Step(2);
        expectSizes("code-panel", EditorScreen::kEditor);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LandscapeEditor,
                         ::testing::Values(engine::Vec2{1280, 720}, engine::Vec2{960, 540},
                                           engine::Vec2{2379, 1071}),
                         [](const auto& info) { return screenshapes::Name(info.param); });

}  // namespace
