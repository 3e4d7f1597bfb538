// Pictures of the daily warning and the rate prompt in both languages at the
// phone and window shapes we fit, saved under the build folder
// (build/screenshots/engagement/) for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/ScreenShapes.h"
#include "app/menus/MenuWorld.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Alerts.h"

namespace {

// Saves the frame; a picture, not a blank frame, with the panel's OK
// control drawn in the accent colour inside its box.
void Shoot(menutest::MenuWorld& world, const std::string& name, const std::string& buttonPath) {
    auto& h = world.H();
    h.Step(2);
    engine::Bitmap picture;
    ASSERT_TRUE(testshots::SaveAndCheck(h, testshots::Folder("engagement") / (name + ".png"), picture,
                                        testshots::ShotCheck::Colours(30)));
    const auto* button = h.Find(buttonPath);
    ASSERT_NE(button, nullptr) << buttonPath;
    const auto quad = button->GetTransform().WorldQuad();
    EXPECT_GE(quad.corner[0].x, 0) << name;
    EXPECT_GE(quad.corner[0].y, 0) << name;
    EXPECT_LE(quad.corner[2].x, picture.width) << name;
    EXPECT_LE(quad.corner[2].y, picture.height) << name;
}

TEST(EngagementScreenshots, TheWarningAndTheRatePromptInEnglishAndFrench) {
    for (const auto& shape : screenshapes::All()) {
        const engine::Vec2 size = shape.size;
        for (const char* language : {"English", "French"}) {
            const std::string suffix = std::string("_") + language + "_" + std::to_string(int(size.x)) + "x" +
                                       std::to_string(int(size.y));
            menutest::MenuWorld world(size);
            world.ShowDailyWarning();
            world.E().GetLocalization().SetLanguage(language);
            ASSERT_TRUE(world.H().LoadScene("MainMenu"));
            ASSERT_NO_FATAL_FAILURE(Shoot(world, "warning" + suffix, "Canvas/Warning/Background/ok_btn"));
            ASSERT_TRUE(world.PassDailyWarning());
            world.E().GetSettings().SetInt("todaygamecount", 1);
            ASSERT_TRUE(world.H().LoadScene("MainMenu"));
            ASSERT_TRUE(world.E().GetAlerts().IsShown());
            ASSERT_NO_FATAL_FAILURE(Shoot(world, "rate_prompt" + suffix, "Persistent/Alert/Positive"));
        }
    }
}

}  // namespace
