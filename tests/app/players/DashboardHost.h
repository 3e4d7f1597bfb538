// What the dashboard and ranking tests share: an assets folder that is the
// repository's own plus stand-ins for scenes that other screens provide (the
// pack screen "Level", and a bare game table to lay the dashboard on), the
// roster in GameData, the rows a list shows, and screenshot checks.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/TempFolder.h"
#include "engine/core/Math.h"
#include "engine/harness/Harness.h"

namespace scoringtest {

// The repository's assets, linked into a temporary folder, with a stand-in
// layout for every scene named in standIns that the repository lacks, and
// the scene "DashboardTable": the game scene without its controller, two
// deck cards at "Canvas/Table/Deck/Deck1" and "Deck2".
class HostAssets {
public:
    HostAssets();
    const std::filesystem::path& Path() const { return folder.Path(); }

private:
    TempFolder folder{"fendry-scoring-assets"};
};

engine::HarnessOptions Options(const HostAssets& assets, engine::Vec2 screen = {540, 960});

// Replaces the roster: one player per (name, points), in this order.
void SetRoster(const std::vector<std::pair<std::string, int>>& players);

// The texts of the rows a list container shows, top to bottom: its active
// children that are not being removed, each read from its first Text.
std::vector<std::string> ShownRows(const engine::Harness& harness, const std::string& contentPath);

// A step's result as a test assertion that tells why it failed.
template <typename R>
::testing::AssertionResult Ok(const R& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.ErrorText();
}

// Opens a dashboard over the table as the game does after a card of round 5:
// cloned into the scene, with the scene's top bar kept over it.
::testing::AssertionResult OpenDashboard(engine::Harness& harness);

// testshots::SaveAndCheck with these screens' bounds: the window's size and
// at least 50 colours sampled every third pixel.
::testing::AssertionResult SaveAndCheckScreenshot(engine::Harness& harness, const std::filesystem::path& file,
                                                  engine::Vec2 size);

}  // namespace scoringtest
