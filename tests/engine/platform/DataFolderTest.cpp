// Data folder files: which names are accepted, whole reads and atomic writes.
#include "engine/platform/DataFolder.h"

#include <gtest/gtest.h>
#include <fstream>

#include "base/TempFolder.h"

namespace {

// Checks that a folder wrapper confines file names to its own folder and replaces files whole. The
// fixture gives each test a fresh temporary folder with a DataFolder on it; the two plain tests at
// the end build their own, because they need a folder that does not exist yet. Names go through
// Resolve, and the read and write calls take the same names, with or without a leading slash. The
// tests look at the disk directly as well, to see stray files that the wrapper itself would not
// report.
class DataFolderTest : public ::testing::Test {
protected:
    TempFolder dir;
    // Must stay below dir: members are built in order of declaration, and this one needs the path.
    engine::DataFolder files{dir.Path()};
};

TEST_F(DataFolderTest, NamesResolveInsideTheFolderOrAreRefused) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const std::string full = files.PathText();
    // The absolute names show that a full path passes only if it names a file directly in the
    // folder. The last name is built with length 4, since a plain literal would stop at the zero
    // byte and test "/a" instead.
    const Case cases[] = {
        {"/PackSelected.json", true},
        {"PlayersInfo.json", true},
        {full + "/Settings.json", true},
        {"/../testscreen2-0.png", false},
        {"..", false},
        {"/..", false},
        {"/sub/file.json", false},
        {"/etc/passwd", false},
        {full + "/../outside.json", false},
        {"", false},
        {"/", false},
        {"/.", false},
        {std::string("/a\0b", 4), false},
    };
    for (const auto& c : cases) {
        auto path = files.Resolve(c.name);
        EXPECT_EQ(path.Ok(), c.accepted) << "name: " << c.name;
        if (path.Ok()) {
            EXPECT_EQ(path.Value().parent_path(), files.Path()) << "name: " << c.name;
        } else {
            EXPECT_NE(path.ErrorText().find("refused"), std::string::npos) << path.ErrorText();
            // A refusal must hold for the write too, not just for Resolve.
            EXPECT_FALSE(files.WriteText(c.name, "x").Ok()) << "name: " << c.name;
        }
    }
    // If full + "/../outside.json" had been written, it would have landed here, beside the
    // temporary folder.
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "outside.json"));
}

TEST_F(DataFolderTest, WriteThenReadReturnsTheExactBytes) {
    // The accented letter and the CR LF pair would come back changed if text were converted on the
    // way.
    const std::string text = "{\"array\":[0,2]}\n\xC3\xA9\r\n";
    EXPECT_FALSE(files.Exists("/PackSelected.json"));
    ASSERT_TRUE(files.WriteText("/PackSelected.json", text).Ok());
    EXPECT_TRUE(files.Exists("/PackSelected.json"));
    auto read = files.ReadText("/PackSelected.json");
    ASSERT_TRUE(read.Ok()) << read.ErrorText();
    EXPECT_EQ(read.Value(), text);

    // The explicit length keeps the zero byte and the byte after it; without it the string would
    // end after "PNG".
    const std::string bytes("\x89PNG\0\x01", 6);
    ASSERT_TRUE(files.WriteBytes("/shot.png", bytes).Ok());
    EXPECT_EQ(files.ReadText("shot.png").Value(), bytes);
}

TEST_F(DataFolderTest, AWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files.WriteText("/PlayersInfo.json", std::string(1000, 'a')).Ok());
    // Five bytes over a thousand: a write in place without truncation would leave 995 old letters
    // behind.
    ASSERT_TRUE(files.WriteText("/PlayersInfo.json", "short").Ok());
    EXPECT_EQ(files.ReadText("/PlayersInfo.json").Value(), "short");
    size_t entries = 0;
    // The iterator lists dot files too, so a hidden temporary file left behind would make this 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(DataFolderTest, MissingFileIsAnErrorAndExistsIsFalse) {
    auto read = files.ReadText("/PlayersInfo.json");
    ASSERT_FALSE(read.Ok());
    EXPECT_NE(read.ErrorText().find("PlayersInfo.json"), std::string::npos);
    EXPECT_FALSE(files.Exists("/PlayersInfo.json"));
    ASSERT_TRUE(files.Remove("/PlayersInfo.json").Ok());
}

TEST_F(DataFolderTest, AFolderInPlaceOfTheFileMakesTheWriteFail) {
    std::filesystem::create_directory(dir.Path() / "PackSelected.json");
    // The inner folder keeps the blocking folder from being empty, so a simple remove cannot clear
    // it out of the way.
    std::filesystem::create_directory(dir.Path() / "PackSelected.json" / "inner");
    EXPECT_FALSE(files.Exists("/PackSelected.json"));
    EXPECT_FALSE(files.WriteText("/PackSelected.json", "{}").Ok());
}

// The browser copies its data folder to lasting storage when the count moves:
// every change must move it, and nothing else may (a copy per frame for nothing).
TEST_F(DataFolderTest, TheWriteCountMovesForEveryChangeAndOnlyThen) {
    // The start value is taken once, when the lambda is made. The count is not tied to one
    // DataFolder, so only differences are compared.
    auto changes = [start = engine::FileWriteCount()] { return engine::FileWriteCount() - start; };
    ASSERT_TRUE(files.WriteText("/PlayersInfo.json", "[]").Ok());
    ASSERT_TRUE(files.WriteBytes("/shot.png", "png").Ok());
    EXPECT_EQ(changes(), 2u);
    ASSERT_TRUE(files.Remove("/shot.png").Ok());
    EXPECT_EQ(changes(), 3u);

    (void)files.ReadText("/PlayersInfo.json");
    ASSERT_TRUE(files.Remove("/shot.png").Ok()) << "removing a missing file is not an error";
    std::filesystem::create_directory(dir.Path() / "PackSelected.json");
    std::filesystem::create_directory(dir.Path() / "PackSelected.json" / "inner");
    EXPECT_FALSE(files.WriteText("/PackSelected.json", "{}").Ok());
    EXPECT_EQ(changes(), 3u) << "a read, a removal of nothing and a failed write change nothing";
}

TEST(DataFolder, CreatesTheFolderAndSweepsTemporaryFilesOfAnInterruptedWrite) {
    TempFolder dir;
    const auto folder = dir.Path() / "data";
    {
        engine::DataFolder files(folder);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        ASSERT_TRUE(files.WriteText("/Settings.json", "{}").Ok());
    }
    // The unnamed stream closes at the end of the statement, so the half-written file is on disk
    // before the next DataFolder opens the folder.
    std::ofstream(folder / ".Settings.json.tmp-ab12cd") << "{\"half";
    engine::DataFolder again(folder);
    EXPECT_FALSE(std::filesystem::exists(folder / ".Settings.json.tmp-ab12cd"));
    EXPECT_EQ(again.ReadText("/Settings.json").Value(), "{}");
}

TEST(DataFolder, WriteFileAtomicallyWritesBesideTheFolder) {
    TempFolder dir;
    engine::DataFolder files(dir.Path() / "data");
    const auto shot = files.Path().parent_path() / "testscreen2-0.png";
    // Takes a plain path and does not pass through Resolve, which is why it can write outside the
    // data folder.
    ASSERT_TRUE(engine::WriteFileAtomically(shot, "png").Ok());
    std::ifstream in(shot);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "png");
    // Missing parent folders are not created; the write fails instead.
    EXPECT_FALSE(engine::WriteFileAtomically(dir.Path() / "no" / "such" / "x.png", "png").Ok());
}

}  // namespace
