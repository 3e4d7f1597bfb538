// The configuration reader without the program's keys: any key is text, the
// engine's own ca_file is still checked, and the syntax errors name the line.
#include "engine/platform/Config.h"

#include <gtest/gtest.h>

#include "base/TempFolder.h"

namespace {

TEST(Config, WithoutKeysEveryKeyIsTextButTheCaFileIsChecked) {
    TempFolder dir;
    auto config = engine::Config::Parse("anything = at all\nport = x\n", dir.Path() / "f.conf");
    ASSERT_TRUE(config.Ok()) << config.ErrorText();
    EXPECT_EQ(config.Value().Required("port").Value(), "x");
    EXPECT_FALSE(config.Value().Required("other").Ok());

    auto missing = engine::Config::Parse("ca_file = none.pem\n", dir.Path() / "f.conf");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("f.conf:1: ca_file"), std::string::npos) << missing.ErrorText();
    auto twice = engine::Config::Parse("a = 1\na = 2\n", dir.Path() / "f.conf");
    ASSERT_FALSE(twice.Ok());
    EXPECT_NE(twice.ErrorText().find("f.conf:2: \"a\" is given twice"), std::string::npos)
        << twice.ErrorText();
}

}  // namespace
