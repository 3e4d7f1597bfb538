// The platform services as the engine builds them: the configuration from
// its file, a bad file reported in the log, and a headless engine that records
// addresses instead of opening them.
#include <gtest/gtest.h>
#include <fstream>

#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Config.h"
#include "engine/platform/Log.h"
#include "engine/platform/SystemServices.h"

namespace {

// Writes the given text as the configuration file and returns options for an engine without a
// window whose data stays in the test's folder. The tests build an engine from these options and
// then question its configuration, log or services. The file has to exist before the engine is
// constructed, because it is read at that point.
engine::EngineOptions HeadlessOptions(const TempFolder& dir, const std::string& configText) {
    engine::EngineOptions options;
    options.backend = engine::Backend::Headless;
    options.assetsDir = std::filesystem::path(FENDRY_SOURCE_DIR) / "assets";
    options.dataDir = dir.Path() / "data";
    options.configFile = dir.Path() / "fendry.conf";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // anyone opens the file.
    std::ofstream(options.configFile) << configText;
    options.quietLog = true;
    // Keys outside this list are refused, which the test with "server" relies on.
    options.configKeys = {{"content_host", engine::ConfigValue::HostPort},
                          {"support_base", engine::ConfigValue::WebAddress},
                          {"developer", engine::ConfigValue::Flag}};
    return options;
}

TEST(PlatformInEngine, TheConfigurationFileIsReadAtStart) {
    TempFolder dir;
    engine::Engine engine(HeadlessOptions(dir, "content_host = localhost:8443\ndeveloper = 1\n"));
    EXPECT_EQ(engine.GetConfig().Required("content_host").Value(), "localhost:8443");
    EXPECT_TRUE(engine.GetConfig().Flag("developer"));
    // A key that is declared but not set gives an error naming the file, not an empty value.
    auto support = engine.GetConfig().Required("support_base");
    ASSERT_FALSE(support.Ok());
    EXPECT_NE(support.ErrorText().find("fendry.conf"), std::string::npos) << support.ErrorText();
    EXPECT_FALSE(engine.GetLog().Contains("Configuration:"));
}

TEST(PlatformInEngine, ABadConfigurationIsLoggedAndNothingIsConfigured) {
    TempFolder dir;
    engine::Engine engine(HeadlessOptions(dir, "content_host = localhost:8443\nserver = x\n"));
    // The second line is at fault, yet the valid content_host of the first line is dropped too.
    EXPECT_TRUE(engine.GetLog().Contains("fendry.conf:2: unknown key \"server\""));
    EXPECT_FALSE(engine.GetConfig().Required("content_host").Ok());
}

// The program reads the file once and hands the engine what it read: the
// engine keeps those values even when the file has changed since.
TEST(PlatformInEngine, AConfigurationAlreadyReadIsUsedAndTheFileNotReadAgain) {
    TempFolder dir;
    auto options = HeadlessOptions(dir, "content_host = localhost:8443\n");
    auto read = engine::Config::Load(options.configFile, options.configKeys);
    ASSERT_TRUE(read.Ok()) << read.ErrorText();
    // The path in the options still leads to this changed file, so a second read would show as
    // elsewhere:9.
    std::ofstream(options.configFile) << "content_host = elsewhere:9\nserver = x\n";
    options.config = std::move(read.Value());
    engine::Engine engine(std::move(options));
    EXPECT_EQ(engine.GetConfig().Required("content_host").Value(), "localhost:8443");
    EXPECT_FALSE(engine.GetLog().Contains("Configuration:"));
}

TEST(PlatformInEngine, AHeadlessEngineRecordsOpenedAddresses) {
    TempFolder dir;
    engine::Engine engine(HeadlessOptions(dir, ""));
    engine.GetSystem().OpenUrl("https://store.example/fendry");
    // The cast gives null for any other kind of service, and the assertion stops the test before
    // the pointer is used.
    auto* recording = dynamic_cast<engine::RecordingSystemServices*>(&engine.GetSystem());
    ASSERT_NE(recording, nullptr);
    ASSERT_EQ(recording->OpenedAddresses().size(), 1u);
    EXPECT_EQ(recording->OpenedAddresses()[0].url, "https://store.example/fendry");
    EXPECT_EQ(engine.GetHttp().InFlight(), 0u) << "an HTTP client is there without being handed one";
}

}  // namespace
