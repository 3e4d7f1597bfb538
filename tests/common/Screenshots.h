// The tests' screenshots: where they go for people to look at, and one check
// that a saved frame is a picture of the screen (the window's size, not a
// blank or black frame). The check is an AssertionResult, so a caller's own
// helper can stop on it with ASSERT_TRUE and its callers wrap that helper in
// ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/render/Bitmap.h"

namespace engine {
class Harness;
}

namespace testshots {

// build/screenshots/SUB, made when missing.
std::filesystem::path Folder(const std::filesystem::path& sub = {});

// The whole look sweep (every shape in both languages) is asked for:
// scripts/look-sweep.sh sets FENDRY_LOOK_SWEEP. Without it the tests shoot a
// smaller set of shapes, which keeps the suite quick.
bool SweepWanted();

// How many colours a picture shows, sampled every step-th pixel both ways: a
// blank or black frame shows a handful.
std::size_t CountColours(const engine::Bitmap& picture, int step = 4);

// What a picture must show: more than minColours colours sampled as
// CountColours(picture, step), and the window's size when the test knows it.
struct ShotCheck {
    std::size_t minColours = 20;
    int step = 4;
    std::optional<engine::Vec2> size;

    static ShotCheck Colours(std::size_t more, int everyStep = 4) {
        ShotCheck check;
        check.minColours = more;
        check.step = everyStep;
        return check;
    }
    ShotCheck Sized(engine::Vec2 window) const {
        ShotCheck check = *this;
        check.size = window;
        return check;
    }
};

// Saves the harness's frame to file, reads it back into picture and checks
// it; the failure says why (not saved, unreadable, the wrong size, blank).
::testing::AssertionResult SaveAndCheck(engine::Harness& harness, const std::filesystem::path& file,
                                        engine::Bitmap& picture, const ShotCheck& check = {});
::testing::AssertionResult SaveAndCheck(engine::Harness& harness, const std::filesystem::path& file,
                                        const ShotCheck& check = {});

}  // namespace testshots
