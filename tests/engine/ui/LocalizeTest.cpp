// Localised labels follow the language and their term.
#include <gtest/gtest.h>

#include "engine/platform/Localization.h"
#include "engine/ui/Localize.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

TEST(LocalizeTest, RelabelsWhenTheLanguageOrTheTermChanges) {
    UiWorld world;
    world.Scene(R"({"name": "Canvas", "children": [
      {"name": "Label", "components": [{"type": "Text"}, {"type": "Localize", "term": "Menu/play"}]}]})");
    Text& label = world.Get<Text>("Canvas/Label");
    EXPECT_EQ(label.GetText(), "Play") << "set when the label is created";

    ASSERT_TRUE(world.engine->GetLocalization().SetLanguage("French"));
    world.Frame();
    EXPECT_EQ(label.GetText(), "Jouer");

    world.Get<Localize>("Canvas/Label").SetTerm("Menu/quit");
    EXPECT_EQ(label.GetText(), "Quitter") << "a new term shows at once";

    // Text set by code stays until the language or the term changes again.
    label.SetText("Custom");
    world.Frame();
    EXPECT_EQ(label.GetText(), "Custom");
    ASSERT_TRUE(world.engine->GetLocalization().SetLanguage("English"));
    world.Frame();
    EXPECT_EQ(label.GetText(), "Quit");
}

}  // namespace
}  // namespace engine
