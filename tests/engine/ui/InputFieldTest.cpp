// Text fields: focus on tap, typed UTF-8, backspace by whole characters,
// the end of the edit on return or on leaving the field, the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

// The fixture loads this form, and each test feeds typed text, keys or taps to the input and then
// runs a frame before checking their effect. The field has a text label and a placeholder as
// children, and the button further down gives a tap somewhere to land outside it. The end-edit
// listener collects what it hears in `ended`, so the tests can tell an edit that is still open
// from one that has ended, and with which text.
const char* kForm = R"({
  "name": "Canvas",
  "children": [
    {"name": "Name", "anchor": [0, 0], "pivot": [0, 0], "pos": [20, 20], "size": [400, 60],
     "components": [{"type": "Image"}, {"type": "InputField", "characterLimit": 12}],
     "children": [
       {"name": "Text", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
        "components": [{"type": "Text", "fontSize": 24}]},
       {"name": "Placeholder", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
        "components": [{"type": "Text", "text": "Enter a name", "color": [0.5, 0.5, 0.5, 1]}]}
     ]},
    {"name": "Elsewhere", "anchor": [0, 0], "pivot": [0, 0], "pos": [20, 300], "size": [200, 100],
     "components": [{"type": "Button"}]}
  ]
})";

class InputFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Scene(kForm);
        field = &world.Get<InputField>("Canvas/Name");
        // Appending keeps an edit that ended with empty text apart from one that never ended, and
        // would show a second call for the same edit.
        field->AddEndEditListener([this](const std::string& text) { ended.push_back(text); });
    }

    UiWorld world;
    InputField* field = nullptr;
    std::vector<std::string> ended;
};

TEST_F(InputFieldTest, TypedTextArrivesAfterATapAndReturnEndsTheEdit) {
    world.In().TextInput("ignored");  // nothing has the focus yet
    world.Frame();
    world.Tap("Canvas/Name");
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(world.Get("Canvas/Name/Placeholder").ActiveSelf());

    world.In().TextInput("Zoé ");
    world.In().TextInput("\xF0\x9F\x8E\x89");  // one character, four bytes
    world.Frame();
    EXPECT_EQ(field->GetText(), "Zoé \xF0\x9F\x8E\x89");
    EXPECT_EQ(world.Get<Text>("Canvas/Name/Text").GetText(), field->GetText()) << "the label shows the text";
    EXPECT_FALSE(world.Get("Canvas/Name/Placeholder").ActiveSelf());

    // The text is nine bytes here: the first key takes the four of the last character, the second
    // the space, which leaves the four bytes of "Zoé".
    world.In().KeyDown("backspace");
    world.In().KeyDown("backspace");
    world.Frame();
    EXPECT_EQ(field->GetText(), "Zoé") << "backspace removes whole characters";
    EXPECT_TRUE(ended.empty());

    world.In().KeyDown("return");
    world.Frame();
    EXPECT_EQ(ended, std::vector<std::string>{"Zoé"});
    EXPECT_FALSE(field->IsFocused());
    world.In().TextInput("more");
    world.Frame();
    EXPECT_EQ(field->GetText(), "Zoé") << "no typing after the edit ended";
}

TEST_F(InputFieldTest, LeavingTheFieldEndsTheEdit) {
    field->Focus();  // as a screen does to ask for a name
    world.In().TextInput("Ann");
    world.Frame();
    world.Tap("Canvas/Elsewhere");
    EXPECT_EQ(ended, std::vector<std::string>{"Ann"});
    EXPECT_FALSE(field->IsFocused());
}

TEST_F(InputFieldTest, TheLimitCountsCharactersNotBytes) {
    field->Focus();
    // Fifteen characters of two bytes each: five, five and then two fit, so the third piece is cut
    // part way. A limit of twelve bytes would stop after six.
    world.In().TextInput("ééééé");
    world.In().TextInput("èèèèè");
    world.In().TextInput("ÿÿÿÿÿ");
    world.Frame();
    EXPECT_EQ(CountCharacters(field->GetText()), 12u);
    EXPECT_EQ(field->GetText(), "éééééèèèèèÿÿ");
    field->SetText("abcdefghijklmnopq");
    EXPECT_EQ(field->GetText(), "abcdefghijkl");
}

TEST_F(InputFieldTest, SettingTheTextRunsNoListenerAndAnEmptyEditStillEnds) {
    field->SetText("old");
    EXPECT_TRUE(ended.empty());
    field->Focus();
    // Clearing the text from code leaves the edit open, so return still reports it, as one empty
    // string.
    field->SetText("");
    world.In().KeyDown("return");
    world.Frame();
    EXPECT_EQ(ended, std::vector<std::string>{""});
    EXPECT_TRUE(world.Get("Canvas/Name/Placeholder").ActiveSelf());
}

}  // namespace
}  // namespace engine
