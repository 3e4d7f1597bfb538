// The game's configuration file: what it accepts, what it rejects with file
// and line, and how a missing value reads where it is used.
#include "app/GameConfig.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>

#include "base/TempFolder.h"

namespace {

// Checks how configuration text becomes typed settings. The text goes through engine::Config::Load
// or Parse together with the keys from GameConfig::Keys(), which gives either a Config or an error
// text; a GameConfig built on that Config then answers for the single settings. The tests run from
// a full good file, through one bad line per case, to values that are absent, and end with how the
// file itself is chosen. Temporary folders hold the certificates, because ca_file is looked up on
// disk beside the configuration file.
TEST(Config, ReadsEveryKey) {
    TempFolder dir;
    // Written before the load, since a ca_file that names a missing file is an error.
    std::ofstream(dir.Path() / "cert.pem") << "pem";
    const auto file = dir.Path() / "fendry.conf";
    // Mixes the forms a line may take: a comment, a CRLF ending, a blank line, no spaces around
    // the equals sign, spaces at both ends, a # inside a value and a last line without a newline.
    // The unnamed stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(file) << "# local server\r\n"
                           "\n"
                           "content_host = localhost:8443\r\n"
                           "  store_url=https://store.example/fendry#reviews  \n"
                           "support_base = https://support.example/\n"
                           "ca_file = cert.pem\n"
                           "developer = 1\n"
                           "content_timeout = 0.25\n"
                           "exchange_timeout = 20";
    auto config = engine::Config::Load(file, GameConfig::Keys());
    ASSERT_TRUE(config.Ok()) << config.ErrorText();
    const GameConfig game(config.Value());
    EXPECT_EQ(game.ContentHost().Value(), "localhost:8443");
    EXPECT_EQ(game.StoreUrl().Value(), "https://store.example/fendry#reviews");
    EXPECT_EQ(game.SupportBase().Value(), "https://support.example/");
    ASSERT_TRUE(config.Value().CaFile().has_value());
    // The relative name comes back joined to the configuration file's folder, not to the working
    // directory.
    EXPECT_EQ(*config.Value().CaFile(), dir.Path() / "cert.pem");
    EXPECT_TRUE(game.Developer());
    EXPECT_EQ(game.ContentTimeout(), 0.25);
    EXPECT_EQ(game.ExchangeTimeout(), 20.0);
    // With no value set the getter gives nullopt rather than a number, so the caller can tell
    // "unset" and use its own time-out.
    EXPECT_EQ(GameConfig(engine::Config()).ContentTimeout(), std::nullopt) << "optional: the game's own";
}

TEST(Config, RejectsBadLinesNamingFileAndLine) {
    TempFolder dir;
    std::ofstream(dir.Path() / "ca.pem") << "pem";
    struct Case {
        const char* label;
        std::string text;
        std::string message;  // expected inside the error
    };
    const Case cases[] = {
        {"unknown key", "content_host = a:1\nstore_page = https://x/\n",
         "f.conf:2: unknown key \"store_page\""},
        {"no equals sign", "# c\ncontent_host localhost:1\n", "f.conf:2: expected \"key = value\""},
        {"given twice", "developer = 0\ndeveloper = 1\n", "f.conf:2: \"developer\" is given twice"},
        {"no value", "store_url =\n", "f.conf:1: \"store_url\" has no value"},
        {"host without port", "content_host = localhost\n", "f.conf:1: content_host must be host:port"},
        {"port out of range", "content_host = localhost:70000\n", "f.conf:1: content_host must be host:port"},
        {"address with a path in host", "content_host = https://h:1\n",
         "f.conf:1: content_host must be host:port"},
        {"store not an address", "store_url = store.example\n", "f.conf:1: store_url must be an http"},
        {"support page in the clear", "support_base = http://support.example/\n",
         "f.conf:1: support_base must be an https:// address"},
        {"support page without a site", "support_base = https://\n",
         "f.conf:1: support_base must be an https:// address"},
        {"bad developer flag", "developer = yes\n", "f.conf:1: developer must be 0, 1"},
        {"missing CA file", "ca_file = nothere.pem\n", "f.conf:1: ca_file"},
        {"time-out of zero", "content_timeout = 0\n",
         "f.conf:1: content_timeout must be a number of seconds"},
        {"negative time-out", "exchange_timeout = -1\n", "f.conf:1: exchange_timeout must be a number"},
        {"time-out with a unit", "content_timeout = 6s\n", "f.conf:1: content_timeout must be a number"},
        {"time-out in exponent form", "content_timeout = 1e3\n", "f.conf:1: content_timeout must be"},
        {"time-out past a day", "exchange_timeout = 100000\n", "f.conf:1: exchange_timeout must be"},
    };
    for (const auto& c : cases) {
        // f.conf is not written to disk: Parse takes the text directly and needs the path for its
        // messages and for the folder of ca_file.
        auto config = engine::Config::Parse(c.text, dir.Path() / "f.conf", GameConfig::Keys());
        ASSERT_FALSE(config.Ok()) << c.label;
        // Matched as a part of the error, so the temporary folder in front of the file name does
        // not matter.
        EXPECT_NE(config.ErrorText().find(c.message), std::string::npos)
            << c.label << ": " << config.ErrorText();
    }
    EXPECT_FALSE(engine::Config::Load(dir.Path() / "absent.conf", GameConfig::Keys()).Ok());
    // The counterpart of the missing CA file case: the same key passes once the file it names
    // exists.
    EXPECT_TRUE(engine::Config::Parse("ca_file = ca.pem\n", dir.Path() / "f.conf", GameConfig::Keys()).Ok());
    // The store page is the platform's own address, whatever its scheme.
    EXPECT_TRUE(engine::Config::Parse("store_url = http://store.example/\n", dir.Path() / "f.conf",
                                      GameConfig::Keys())
                    .Ok());
}

TEST(Config, AMissingValueIsReportedWhereItIsUsed) {
    auto partial =
        engine::Config::Parse("content_host = 127.0.0.1:9000\n", "/etc/fendry.conf", GameConfig::Keys());
    // Leaving keys out is no parse error; the getter of a missing value fails instead, when it is
    // asked.
    ASSERT_TRUE(partial.Ok());
    const GameConfig game(partial.Value());
    EXPECT_TRUE(game.ContentHost().Ok());
    auto store = game.StoreUrl();
    ASSERT_FALSE(store.Ok());
    EXPECT_EQ(store.ErrorText(), "store_url is not set in /etc/fendry.conf");
    EXPECT_FALSE(partial.Value().CaFile().has_value());
    EXPECT_FALSE(game.Developer());

    // A Config that came from no file has no path to name, so the error points to the environment
    // variable that could supply one.
    engine::Config none;
    auto host = GameConfig(none).ContentHost();
    ASSERT_FALSE(host.Ok());
    EXPECT_NE(host.ErrorText().find("no configuration file"), std::string::npos) << host.ErrorText();
    EXPECT_NE(host.ErrorText().find("FENDRY_CONFIG"), std::string::npos) << host.ErrorText();
}

TEST(Config, TheFlagWinsOverTheEnvironment) {
    ::setenv("FENDRY_CONFIG", "/from/env.conf", 1);
    const auto variable = GameConfig::kEnvironmentVariable;
    // Neither path exists here, so ChooseFile picks a name without needing the file.
    EXPECT_EQ(engine::Config::ChooseFile(std::filesystem::path("/from/flag.conf"), variable),
              "/from/flag.conf");
    EXPECT_EQ(engine::Config::ChooseFile(std::nullopt, variable), "/from/env.conf");
    ::unsetenv("FENDRY_CONFIG");
    // With the flag and the variable both absent there is no file to load, which is a plain
    // nullopt and not an error. Removing the variable also keeps it from reaching later tests in
    // this process.
    EXPECT_EQ(engine::Config::ChooseFile(std::nullopt, variable), std::nullopt);
}

}  // namespace
