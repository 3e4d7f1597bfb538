// Whole-file reads and appends: every byte back, across the read's chunks,
// and nothing where there is no readable file.
#include "base/File.h"

#include <gtest/gtest.h>

#include <string>

#include "base/TempFolder.h"

namespace {

// The length is compared with what one append wrote, so a single lost or doubled byte fails the
// test.
TEST(File, ReadsBackEveryByteWhateverTheLength) {
    TempFolder folder;
    const auto file = folder.Path() / "bytes";
    // Length 0 also pins that appending nothing creates the file: without one the read would give
    // nullopt, which is not equal to an empty string.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{40000}}) {
        std::string bytes;
        // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once.
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 7 % 256);  // NULs too
        // Appending adds to what is there, so without the removal the second length would read
        // back together with the bytes of the one before.
        std::filesystem::remove(file);
        ASSERT_TRUE(base::AppendToFile(file, bytes));
        EXPECT_EQ(base::ReadWholeFile(file), bytes) << length << " bytes";
    }
}

TEST(File, AppendsAfterWhatIsThere) {
    TempFolder folder;
    const auto file = folder.Path() / "log";
    ASSERT_TRUE(base::AppendToFile(file, "one\n"));
    ASSERT_TRUE(base::AppendToFile(file, "two\n"));
    EXPECT_EQ(base::ReadWholeFile(file), "one\ntwo\n");
}

TEST(File, NothingWhereNoFileCanBeRead) {
    TempFolder folder;
    EXPECT_EQ(base::ReadWholeFile(folder.Path() / "missing"), std::nullopt);
    EXPECT_EQ(base::ReadWholeFile(folder.Path()), std::nullopt);  // a folder
    // The folder "missing" does not exist, and the append is expected to fail rather than create
    // it.
    EXPECT_FALSE(base::AppendToFile(folder.Path() / "missing" / "log", "x"));
}

}  // namespace
