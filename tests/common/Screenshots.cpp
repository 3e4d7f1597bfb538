/*
 * Saves a harness frame to disk, reads the file back and judges the decoded picture, so the check
 * covers what people will look at. SaveAndCheck stops at the first step that fails: saving,
 * loading, the size, then the number of sampled colours. No state is kept between calls.
 */
#include "common/Screenshots.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "common/ServerProcess.h"
#include "engine/harness/Harness.h"

namespace testshots {

std::filesystem::path Folder(const std::filesystem::path& sub) {
    auto dir = ProjectBinDir().parent_path() / "screenshots" / sub;
    std::filesystem::create_directories(dir);
    return dir;
}

// Unset, empty and exactly "0" mean no; other values, even "false", mean yes.
bool SweepWanted() {
    const char* wanted = std::getenv("FENDRY_LOOK_SWEEP");
    return wanted && *wanted && std::string_view(wanted) != "0";
}

// Each sampled pixel's first three bytes are packed into one number, so equal colours count once.
// The step must be above 0 or the loops do not end; an 8 by 8 picture at step 4 gives 4 samples.
std::size_t CountColours(const engine::Bitmap& picture, int step) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height; y += step) {
        for (int x = 0; x < picture.width; x += step) {
            const std::uint8_t* p = picture.At(x, y);
            colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
    }
    return colours.size();
}

::testing::AssertionResult SaveAndCheck(engine::Harness& harness, const std::filesystem::path& file,
                                        engine::Bitmap& picture, const ShotCheck& check) {
    if (auto saved = harness.Screenshot(file); !saved) {
        return ::testing::AssertionFailure() << "cannot save " << file << ": " << saved.ErrorText();
    }
    auto image = engine::LoadPng(file, 3);
    if (!image) return ::testing::AssertionFailure() << image.ErrorText();
    picture = std::move(image.Value());
    if (check.size && (picture.width != static_cast<int>(check.size->x) ||
                       picture.height != static_cast<int>(check.size->y))) {
        return ::testing::AssertionFailure() << file << " is " << picture.width << "x" << picture.height
                                             << ", not " << check.size->x << "x" << check.size->y;
    }
    const std::size_t colours = CountColours(picture, check.step);
    // The limit itself fails: with minColours at 20, a picture needs 21.
    if (colours <= check.minColours) {
        return ::testing::AssertionFailure() << file << " is nearly blank (" << colours << " colours)";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SaveAndCheck(engine::Harness& harness, const std::filesystem::path& file,
                                        const ShotCheck& check) {
    engine::Bitmap picture;
    return SaveAndCheck(harness, file, picture, check);
}

}  // namespace testshots
