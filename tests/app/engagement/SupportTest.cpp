// The support address and the footer's rate and contact buttons, on the real
// main menu with the headless system services recording what would open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/engagement/Support.h"
#include "app/menus/MenuWorld.h"
#include "app/players/PlayerManager.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Alerts.h"

namespace {

using engine::RecordingSystemServices;

// Checks the support address first as plain text and then through the footer of the main menu. The
// table tests call MyEscapeURL and SupportAddress directly, with no world. The FooterTest cases
// write a configuration file, hand it to a MenuWorld when it is built, load the main menu and tap,
// then read what the recording system services took down instead of opening it. Order matters
// there: the device is set before the tap that reports it, and the settings behind the rate prompt
// before the scene that shows it is loaded.
TEST(MyEscapeURL, EscapesEverythingButTheUnreservedCharacters) {
    // A space becomes %20 and a literal plus %2b, so the two stay distinct in the address.
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a b", "a%20b"},
        {"\xc3\xa9", "%c3%a9"},  // é, as its UTF-8 bytes in lowercase hex
        {"Az09()*-._~", "Az09()*-._~"},
        {"a+b/c?d=e&f%", "a%2bb%2fc%3fd%3de%26f%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerManager::MyEscapeURL(c.text), c.escaped) << c.text;
    }
}

TEST(SupportAddress, FiltersAndEscapesTheDeviceDescription) {
    const struct {
        const char* model;
        const char* system;
        // What follows the base: the language, a fixed 18, then model and system joined by two
        // spaces. "X-1" loses its hyphen and gives "X1"; dropping the slash from "12 / API-31"
        // leaves both spaces around it, hence "12%20%20API31". The brackets go in the filter,
        // since the escaping alone would keep them, while dots and underscores stay.
        const char* tail;
    } cases[] = {
        {"Model X-1", "Android OS 12 / API-31 (AB1.230)",
         "en/18/Model%20X1%20%20Android%20OS%2012%20%20API31%20AB1.230"},
        // Letters outside ASCII stay as their escaped bytes; the trade mark
        // sign is no letter and goes.
        {"T\xc3\xa9l\xc3\xa9phone \xc3\x9cn\xc3\xaf\xe2\x84\xa2 5", "Syst\xc3\xa8me_2",
         "en/18/T%c3%a9l%c3%a9phone%20%c3%9cn%c3%af%205%20%20Syst%c3%a8me_2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engagement::SupportAddress("https://support.example/support/new_ticket/", "en", c.model,
                                             c.system),
                  std::string("https://support.example/support/new_ticket/") + c.tail)
            << c.model;
    }
}

// The setting names the site; the ticket page's path is added once, with
// one "/" before it, unless the setting already ends with it.
TEST(SupportAddress, AddsTheTicketPathToTheSiteOnce) {
    // Trailing slashes on the site, one or two, shrink to one. The path counts as present with or
    // without its last slash, but "new_tickets" is another path, so there it is added again.
    const struct {
        const char* base;
        const char* page;
    } cases[] = {
        {"https://support.example", "https://support.example/support/new_ticket/"},
        {"https://support.example/", "https://support.example/support/new_ticket/"},
        {"https://support.example//", "https://support.example/support/new_ticket/"},
        {"https://support.example/support/new_ticket/", "https://support.example/support/new_ticket/"},
        {"https://support.example/support/new_ticket", "https://support.example/support/new_ticket/"},
        {"https://example.org/help", "https://example.org/help/support/new_ticket/"},
        {"https://example.org/support/new_tickets",
         "https://example.org/support/new_tickets/support/new_ticket/"},
    };
    for (const auto& c : cases) {
        // Plain letters pass the filter and the escaping unchanged, so the tail stays the same and
        // just the base varies between rows.
        EXPECT_EQ(engagement::SupportAddress(c.base, "fr", "M", "S"), std::string(c.page) + "fr/18/M%20%20S")
            << c.base;
    }
}

class FooterTest : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. A second call replaces the earlier file.
    std::filesystem::path Config(const std::string& text) {
        const auto file = folder.Path() / "fendry.conf";
        std::ofstream(file) << text;
        return file;
    }
    // A cast to a reference throws if the world runs with any other system service, so a wrong
    // setup can't pass unnoticed.
    static RecordingSystemServices& System(menutest::MenuWorld& world) {
        return dynamic_cast<RecordingSystemServices&>(world.E().GetSystem());
    }

    TempFolder folder{"fendry-footer"};
};

TEST_F(FooterTest, ContactOpensTheSupportPageInTheLanguageWithTheDevice) {
    // The site alone, as ./run writes it.
    menutest::MenuWorld world({540, 960}, menutest::MenuWorld::FirstLanguage::English, nullptr,
                              Config("support_base = https://support.example\n"
                                     "store_url = https://store.example/fendry\n"));
    System(world).SetDevice({"Model X-1", "Android OS 12 / API-31 (AB1.230)"});
    world.E().GetLocalization().SetLanguage("French");
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/footer_container/contactus_btn"));
    // Looked up after the switch to French, so the test follows the translation instead of fixing
    // the code itself.
    const std::string lang = world.E().GetLocalization().Text("Settings/Language support");
    ASSERT_EQ(System(world).OpenedAddresses().size(), 1u);
    const auto& opened = System(world).OpenedAddresses()[0];
    EXPECT_EQ(opened.kind, RecordingSystemServices::Kind::WebView);
    EXPECT_EQ(opened.url, "https://support.example/support/new_ticket/" + lang +
                              "/18/Model%20X1%20%20Android%20OS%2012%20%20API31%20AB1.230");
    EXPECT_EQ(opened.title, "Pelmora Support");
    // The log holds the description after the filter but before the escaping, so its spaces are
    // plain.
    EXPECT_TRUE(world.H().LogContains("Model X1  Android OS 12  API31 AB1.230"));

    ASSERT_TRUE(world.H().Tap("Canvas/safearea/footer_container/rate_btn"));
    ASSERT_EQ(System(world).OpenedAddresses().size(), 2u);
    // The store goes to the system with no title, whereas the support page opened in a web view
    // with one.
    EXPECT_EQ(System(world).OpenedAddresses()[1],
              (RecordingSystemServices::Opened{RecordingSystemServices::Kind::System,
                                               "https://store.example/fendry", ""}));
}

TEST_F(FooterTest, UnconfiguredAddressesOpenNothingAndSayWhy) {
    // No configuration file is passed, so neither address is set. The buttons must still take the
    // taps, and each leaves its reason in the log.
    menutest::MenuWorld world;
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/footer_container/contactus_btn"));
    ASSERT_TRUE(world.H().Tap("Canvas/safearea/footer_container/rate_btn"));
    EXPECT_TRUE(System(world).OpenedAddresses().empty());
    EXPECT_TRUE(world.H().LogContains("Contact: the support page is not configured"));
    EXPECT_TRUE(world.H().LogContains("Rate: the store page is not configured"));
}

TEST_F(FooterTest, TheRatePromptAsksOnceWithItsTermsAndEachButtonDoesItsPart) {
    const struct {
        const char* button;
        const char* logLine;
        size_t opened;
    } cases[] = {{"Persistent/Alert/Positive", "Yes button pressed", 1},
                 {"Persistent/Alert/Negative", "No button pressed", 0}};
    // Each answer gets a fresh world: showing the prompt clears "showrateus", and the count of
    // opened addresses has to start from zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        menutest::MenuWorld world({540, 960}, menutest::MenuWorld::FirstLanguage::English, nullptr,
                                  Config("store_url = https://store.example/fendry\n"));
        auto& settings = world.E().GetSettings();
        // Both values must be in place before the main menu loads, because the prompt is expected
        // as soon as the scene is up.
        settings.SetInt("showrateus", 1);
        settings.SetInt("todaygamecount", 2);
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        ASSERT_TRUE(world.E().GetAlerts().IsShown());
        auto& texts = world.E().GetLocalization();
        EXPECT_EQ(world.H().TextOf("Persistent/Alert/Title").Value(), texts.Text("RateUs/Title"));
        EXPECT_EQ(world.H().TextOf("Persistent/Alert/Message").Value(), texts.Text("RateUs/Text"));
        EXPECT_EQ(world.H().TextOf("Persistent/Alert/Positive/Label").Value(), texts.Text("RateUs/Yes"));
        EXPECT_EQ(world.H().TextOf("Persistent/Alert/Negative/Label").Value(), texts.Text("RateUs/No"));
        // Given up for the day as soon as it shows, whatever the answer.
        EXPECT_EQ(settings.GetInt("showrateus"), 0);

        ASSERT_TRUE(world.H().Tap(c.button));
        EXPECT_FALSE(world.E().GetAlerts().IsShown());
        EXPECT_TRUE(world.H().LogContains(c.logLine));
        // Yes opens one address and No opens none; the count covers the whole life of this world,
        // so the prompt itself must not open anything either.
        EXPECT_EQ(System(world).OpenedAddresses().size(), c.opened);
    }
}

}  // namespace
