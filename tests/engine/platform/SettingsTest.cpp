// The settings store: values survive a restart, a bad file never stops the
// app, and a save interrupted by a kill never leaves a torn file.
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <random>

#include "base/TempFolder.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace {

// Gives each test an empty folder, a log kept in memory and a data folder over that directory.
// Tests open a store on these, change it, save it, and often open a second store on the same
// folder to see what reached the disk. The folder is declared before the data folder because
// members are built in that order and the latter takes its path.
class SettingsTest : public ::testing::Test {
protected:
    TempFolder dir;
    engine::Log log = engine::Log::MemoryOnly();
    engine::DataFolder files{dir.Path()};
};

TEST_F(SettingsTest, ValuesSurviveARestart) {
    {
        // The block ends this store before the next one opens, so only the file can carry values
        // across.
        engine::Settings settings(files, log);
        settings.SetInt("todaygamecount", 3);
        // The smallest 32-bit integer, written as a subtraction because 2147483648 alone does not
        // fit an int.
        settings.SetInt("negative", -2147483647 - 1);
        settings.SetString("writerID", "1234567890123456789");
        // Quotes, a backslash and a two-byte UTF-8 character must come back unchanged from the
        // JSON text.
        settings.SetString("quote", "say \"hi\"\\ \xC3\xA9");
        settings.SetInt("removed", 1);
        settings.DeleteKey("removed");
        ASSERT_TRUE(settings.SaveIfDirty().Ok());
    }
    engine::DataFolder restartedFiles(dir.Path());
    engine::Settings settings(restartedFiles, log);
    EXPECT_EQ(settings.GetInt("todaygamecount"), 3);
    EXPECT_EQ(settings.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(settings.GetString("writerID"), "1234567890123456789");
    EXPECT_EQ(settings.GetString("quote"), "say \"hi\"\\ \xC3\xA9");
    EXPECT_FALSE(settings.HasKey("removed"));
    // Five keys were set and one was deleted before the save, which leaves four.
    EXPECT_EQ(settings.Size(), 4u);
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SettingsTest, DefaultsTypesAndDeletion) {
    engine::Settings settings(files, log);
    EXPECT_EQ(settings.GetInt("AgeSelectedAdult"), 0);
    EXPECT_EQ(settings.GetInt("AgeSelectedAdult", 7), 7);
    EXPECT_EQ(settings.GetString("dateLastWaring"), "");
    EXPECT_EQ(settings.GetString("dateLastWaring", "none"), "none");
    // Asking with a default does not create the key.
    EXPECT_FALSE(settings.HasKey("AgeSelectedAdult"));

    settings.SetString("key", "text");
    EXPECT_EQ(settings.GetInt("key", -1), -1) << "a text is not read as an integer";
    settings.SetInt("key", 5);
    EXPECT_EQ(settings.GetString("key", "x"), "x") << "the integer replaced the text";
    EXPECT_EQ(settings.GetInt("key"), 5);
    settings.DeleteKey("key");
    EXPECT_FALSE(settings.HasKey("key"));
    EXPECT_EQ(settings.GetInt("key"), 0);
}

TEST_F(SettingsTest, OnlyAChangeMakesTheStoreDirty) {
    engine::Settings settings(files, log);
    EXPECT_FALSE(settings.IsDirty());
    ASSERT_TRUE(settings.SaveIfDirty().Ok());
    // A save with no changes succeeds without creating the file.
    EXPECT_FALSE(files.Exists(engine::Settings::kFileName)) << "nothing to save, nothing written";

    settings.SetInt("showrateus", 1);
    EXPECT_TRUE(settings.IsDirty());
    ASSERT_TRUE(settings.SaveIfDirty().Ok());
    EXPECT_FALSE(settings.IsDirty());

    settings.SetInt("showrateus", 1);
    settings.DeleteKey("absent");
    EXPECT_FALSE(settings.IsDirty()) << "same value and absent key change nothing";
    settings.SetString("showrateus", "1");
    EXPECT_TRUE(settings.IsDirty()) << "a change of type is a change";
}

TEST_F(SettingsTest, AFailedSaveIsLoggedOnceAndRetried) {
    engine::Settings settings(files, log);
    settings.SetInt("a", 1);
    std::filesystem::create_directory(dir.Path() / "Settings.json");
    // A directory with an entry in it occupies the file's name, so the save cannot put its file
    // there.
    std::filesystem::create_directory(dir.Path() / "Settings.json" / "block");
    EXPECT_FALSE(settings.SaveIfDirty().Ok());
    EXPECT_FALSE(settings.SaveIfDirty().Ok());
    // The store stays dirty after a failure, which is what lets the later save write the value
    // once the way is free.
    EXPECT_TRUE(settings.IsDirty());
    EXPECT_EQ(log.Count("Settings:"), 1u);
    std::filesystem::remove_all(dir.Path() / "Settings.json");
    EXPECT_TRUE(settings.SaveIfDirty().Ok());
    EXPECT_FALSE(settings.IsDirty());
}

TEST_F(SettingsTest, ABadFileIsLoggedAndTreatedAsEmpty) {
    // The binary case passes its length of 3 because the text starts with a zero byte and would
    // otherwise end there. The deep cases guard against a reader that recurses once per bracket
    // and runs out of stack.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"torn", "{\"language\":\"Fren"},
        {"not an object", "[1,2]"},
        {"binary", std::string("\x00\xFF\xFE", 3)},
        {"nested 100,000 deep", std::string(100'000, '[') + std::string(100'000, ']')},
        {"an object nested 100,000 deep",
         "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}"},
    };
    for (const auto& [label, text] : cases) {
        // All cases share one log and one folder, so the log is emptied to count only this case's
        // message.
        log.Clear();
        ASSERT_TRUE(files.WriteText(engine::Settings::kFileName, text).Ok());
        engine::Settings settings(files, log);
        EXPECT_EQ(settings.Size(), 0u) << label;
        EXPECT_EQ(log.Count("Settings:"), 1u) << label;
        EXPECT_FALSE(files.Exists(engine::Settings::kFileName)) << label << ": out of the next start's way";
        auto aside = files.ReadText(std::string(engine::Settings::kFileName) + ".bad");
        ASSERT_TRUE(aside.Ok()) << label << ": kept aside";
        // The copy set aside holds this case's bytes, so it replaces the one left by the case
        // before.
        EXPECT_EQ(aside.Value(), text) << label;
        settings.SetInt("x", 1);
        ASSERT_TRUE(settings.SaveIfDirty().Ok()) << label;
        engine::Settings reread(files, log);
        EXPECT_EQ(reread.GetInt("x"), 1) << label;
    }
}

TEST_F(SettingsTest, ValuesOfAnotherKindAreSkippedAndTheRestKept) {
    ASSERT_TRUE(files
                    .WriteText(engine::Settings::kFileName,
                               "{\"big\":4294967296,\"real\":1.5,\"list\":[1],\"ok\":2,\"name\":\"Ann\"}")
                    .Ok());
    engine::Settings settings(files, log);
    EXPECT_EQ(settings.GetInt("ok"), 2);
    EXPECT_EQ(settings.GetString("name"), "Ann");
    // 4294967296 is 2 to the power 32, one more than 32 bits can hold, so it is not taken as an
    // integer.
    EXPECT_FALSE(settings.HasKey("big"));
    EXPECT_FALSE(settings.HasKey("real"));
    EXPECT_FALSE(settings.HasKey("list"));
    // One message each for big, real and list.
    EXPECT_EQ(log.Count("ignored"), 3u);

    // Not settings, but not lost either: a save writes them back as they were
    // until their key is set.
    EXPECT_EQ(settings.KeptJson("big"), "4294967296");
    // Changing a value makes the store dirty; without that the save would write nothing and the
    // reread would prove little.
    settings.SetInt("ok", 3);
    settings.SetString("list", "now a text");
    ASSERT_TRUE(settings.SaveIfDirty().Ok());
    engine::Settings reread(files, log);
    EXPECT_EQ(reread.KeptJson("big"), "4294967296");
    EXPECT_EQ(reread.KeptJson("real"), "1.5");
    // Setting list as text dropped its kept JSON, while big and real were written back.
    EXPECT_EQ(reread.KeptJson("list"), std::nullopt);
    EXPECT_EQ(reread.GetString("list"), "now a text");
    EXPECT_EQ(reread.GetInt("ok"), 3);
}

// A child process saves generation after generation of a large settings set;
// it is killed at random moments. Whatever the moment, the file must hold one
// complete generation, never a mix or a torn text.
TEST(SettingsKill, AKilledSaveNeverLeavesATornFile) {
    constexpr int kKeys = 3000;
    constexpr int kRuns = 40;
    TempFolder dir;
    // Every key carries the same number, so a file mixed from two generations shows up as a key
    // that disagrees with the rest.
    auto writeGeneration = [](engine::Settings& settings, int generation) {
        for (int i = 0; i < kKeys; ++i) settings.SetInt("key" + std::to_string(i), generation);
        settings.SetString("label", "generation " + std::to_string(generation) + std::string(200, 'x'));
        settings.SetInt("generation", generation);
    };
    {
        // Generation 0 is saved before the first child starts, so every run begins with a complete
        // file.
        engine::Log log = engine::Log::MemoryOnly();
        engine::DataFolder files(dir.Path());
        engine::Settings settings(files, log);
        writeGeneration(settings, 0);
        ASSERT_TRUE(settings.SaveIfDirty().Ok());
    }

    // The fixed seed repeats the same save counts and delays, though where the kill lands still
    // depends on scheduling.
    std::mt19937 random(12345);
    int lastGeneration = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The child sends one byte through this pipe after each finished save. The parent closes
        // its own writing end, so if the child dies early the read returns 0 instead of waiting
        // forever.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // Between 1 and 3 saves.
        const int savesBeforeKill = static_cast<int>(random() % 3) + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            engine::Log log = engine::Log::MemoryOnly();
            engine::DataFolder files(dir.Path());
            engine::Settings settings(files, log);
            // Continues from the generation on disk. The loop has no end: the child leaves only by
            // the kill or by _exit, which skips the exit handlers inherited from the test program.
            for (int generation = settings.GetInt("generation") + 1;; ++generation) {
                writeGeneration(settings, generation);
                if (!settings.SaveIfDirty().Ok()) ::_exit(2);
                const char done = 1;
                // The byte goes out only after the save has returned, so each byte the parent
                // reads stands for a generation that must survive.
                if (::write(ready[1], &done, 1) != 1) ::_exit(3);
            }
        }
        ::close(ready[1]);
        // Let the child finish a few saves, then kill it somewhere inside a
        // later one (or between two).
        for (int i = 0; i < savesBeforeKill; ++i) {
            char done = 0;
            ASSERT_EQ(::read(ready[0], &done, 1), 1) << "the child stopped saving";
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        // The child has been waited for, so nothing writes to the folder any more. An exit code of
        // 2 means a save failed, 3 that the pipe could not be written.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

        engine::Log log = engine::Log::MemoryOnly();
        engine::DataFolder files(dir.Path());
        engine::Settings settings(files, log);
        // A torn file would be logged on opening, so an empty log is the first sign that the file
        // was whole.
        ASSERT_TRUE(log.Lines().empty()) << "run " << run << ": " << log.Lines().front();
        const int generation = settings.GetInt("generation", -1);
        // With a last generation of 4 and 2 saves awaited, the child has finished 5 and 6, so at
        // least 6 must be there. It may be higher, since the child goes on saving until the kill.
        ASSERT_GE(generation, lastGeneration + savesBeforeKill) << "run " << run << " lost a finished save";
        // The 3000 numbered keys plus label and generation make 3002.
        ASSERT_EQ(settings.Size(), static_cast<size_t>(kKeys + 2)) << "run " << run;
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(settings.GetInt("key" + std::to_string(i), -1), generation)
                << "run " << run << " key " << i;
        ASSERT_EQ(settings.GetString("label"),
                  "generation " + std::to_string(generation) + std::string(200, 'x'));
        lastGeneration = generation;
    }
    // The last run opened the folder again after its kill, so only the settings file itself should
    // be left.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1u) << "temporary files of killed saves are swept at start";
}

}  // namespace
