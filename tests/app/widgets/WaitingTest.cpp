// The app-wide waiting overlay: one for the whole run, its cancel action, and
// its life across scene changes.
#include <gtest/gtest.h>

#include <vector>

#include "app/session/GameFixture.h"
#include "app/widgets/Waiting.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"

namespace {

class WaitingOverlay : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Start();
        http->responder = [](const engine::HttpRequest&) { return std::nullopt; };
        LoadGame();
    }
    size_t Overlays() {
        size_t n = 0;
        const auto& persistent = H().GetEngine().GetScenes().Persistent();
        for (size_t i = 0; i < persistent.ChildCount(); ++i)
            n += persistent.Child(i)->GetComponent<Waiting>() && !persistent.Child(i)->IsDestroyPending();
        return n;
    }
    void Cancel() { ASSERT_TRUE(H().Tap("Persistent/Waiting/Background/CancelButton")); }
};

TEST_F(WaitingOverlay, CancelRunsTheRememberedActionOnceAndHides) {
    std::vector<bool> runs;
    Waiting::ShowWaiting([&](bool value) { runs.push_back(value); });
    H().Step();
    Cancel();
    EXPECT_EQ(runs, std::vector<bool>{true});
    EXPECT_FALSE(driver->WaitingShown());
    EXPECT_FALSE(H().Tap("Persistent/Waiting/Background/CancelButton"))
        << "a hidden overlay cannot be tapped";

    // Hidden by the app, then shown without an action: cancel only hides.
    Waiting::ShowWaiting([&](bool value) { runs.push_back(value); });
    Waiting::HideWaiting();
    Waiting::ShowWaiting(nullptr);
    H().Step();
    Cancel();
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_FALSE(driver->WaitingShown());
}

TEST_F(WaitingOverlay, OneOverlaySurvivesSceneChangesInItsState) {
    EXPECT_EQ(Overlays(), 1u);
    Waiting::ShowWaiting(nullptr);
    ASSERT_TRUE(H().LoadScene("MainMenu"));  // it brings a copy, which removes itself
    EXPECT_TRUE(driver->WaitingShown());
    Waiting::HideWaiting();
    // The game scene again: it finds the overlay and brings no second one.
    LoadGame();
    H().Step();
    EXPECT_EQ(Overlays(), 1u);
    EXPECT_FALSE(driver->WaitingShown());
    // A copy that a scene brings removes itself and leaves the first as it was.
    Waiting::ShowWaiting(nullptr);
    Waiting* first = Waiting::instance;
    ASSERT_NE(H().GetEngine().GetScenes().Clone("templates/Waiting"), nullptr);
    H().Step();
    EXPECT_EQ(Waiting::instance, first);
    EXPECT_EQ(Overlays(), 1u);
    EXPECT_TRUE(driver->WaitingShown());
}

}  // namespace
