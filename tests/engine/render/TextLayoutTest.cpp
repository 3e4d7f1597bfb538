// Text layout against the shipped font: wrapping, shrinking, alignment and
// UTF-8 that is never split inside a character.
#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"
#include "engine/render/Resources.h"
#include "engine/render/TextLayout.h"

namespace engine {
namespace {

// The tests lay out a string in a box of a given size and check the result: its lines, the pixel
// size chosen, the bounds and the fits flag. Where pixelSize equals minPixelSize the size is
// pinned, so a test sees wrapping or alignment alone; where they differ, shrinking has room to
// work. Joined turns the lines back into one string to show that no word was dropped, repeated or
// moved. GoogleTest builds a new fixture for each test, so each has its own Resources.
class TextLayoutTest : public ::testing::Test {
protected:
    Resources resources{FENDRY_SOURCE_DIR "/assets"};

    // Puts one space between lines, so the result equals the source only if layout drops exactly
    // the space at each break. That suits text with single spaces and no newlines; a word broken
    // between characters has to be joined without the space.
    static std::string Joined(const TextLayout& layout) {
        std::string all;
        for (const auto& line : layout.lines) {
            if (!all.empty()) all += ' ';
            all += line.text;
        }
        return all;
    }
};

const char* kLong =
    "Everyone who has ever sung in the shower takes two sips, and the loudest singer "
    "chooses someone to join them for the next round.";

TEST_F(TextLayoutTest, LongTextWrapsAndStaysInsideItsBox) {
    TextStyle style;
    style.pixelSize = 30;
    style.minPixelSize = 30;  // no shrinking: wrapping alone
    const Vec2 wide{2000, 200};
    const Vec2 narrow{300, 2000};
    TextLayout oneLine = LayoutText(resources, kLong, wide, style);
    TextLayout wrapped = LayoutText(resources, kLong, narrow, style);
    ASSERT_EQ(oneLine.lines.size(), 1u);
    EXPECT_GT(wrapped.lines.size(), 3u);
    EXPECT_TRUE(wrapped.fits);
    for (const auto& line : wrapped.lines) {
        EXPECT_LE(line.width, narrow.x) << line.text;
        EXPECT_GE(line.x, 0) << line.text;
    }
    // Nothing lost: the words come back in order.
    EXPECT_EQ(Joined(wrapped), kLong);
}

TEST_F(TextLayoutTest, TooTallTextShrinksUntilItFits) {
    TextStyle style;
    style.pixelSize = 40;
    style.minPixelSize = 8;
    const Vec2 box{240, 160};
    TextLayout layout = LayoutText(resources, kLong, box, style);
    EXPECT_TRUE(layout.fits);
    EXPECT_LT(layout.pixelSize, 40);
    EXPECT_GE(layout.pixelSize, 8);
    EXPECT_LE(layout.bounds.y + layout.bounds.h, box.y + 1);
    for (const auto& line : layout.lines) EXPECT_LE(line.x + line.width, box.x + 0.5f) << line.text;
    EXPECT_EQ(Joined(layout), kLong);

    // One size larger would not have fitted: the largest fitting size is chosen.
    TextStyle larger = style;
    // Pins both limits one above the chosen size, so layout cannot shrink its way out. If 17 was
    // chosen, 18 is tried alone and must not fit. The check above that the size is below 40 keeps
    // this trial within the original range.
    larger.pixelSize = larger.minPixelSize = layout.pixelSize + 1;
    EXPECT_FALSE(LayoutText(resources, kLong, box, larger).fits);
}

TEST_F(TextLayoutTest, TextTooLargeEvenAtTheMinimumIsKeptWholeAndFlagged) {
    TextStyle style;
    style.pixelSize = 30;
    style.minPixelSize = 20;
    TextLayout layout = LayoutText(resources, kLong, {120, 40}, style);
    EXPECT_FALSE(layout.fits);
    // Shrinking stops at the minimum; the text then overflows the box instead of being cut.
    EXPECT_EQ(layout.pixelSize, 20);
    EXPECT_EQ(Joined(layout), kLong);
}

TEST_F(TextLayoutTest, NoWrapShrinksToTheWidth) {
    TextStyle style;
    style.wrap = false;
    style.pixelSize = 48;
    style.minPixelSize = 6;
    TextLayout layout = LayoutText(resources, "A single line that is rather long", {200, 100}, style);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_TRUE(layout.fits);
    EXPECT_LE(layout.lines[0].width, 200.5f);
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxBreaksBetweenCharacters) {
    TextStyle style;
    style.pixelSize = style.minPixelSize = 24;
    const std::string word = "Ééééééééééééééééééééééé";  // two bytes a character
    TextLayout layout = LayoutText(resources, word, {100, 1000}, style);
    ASSERT_GT(layout.lines.size(), 1u);
    std::string joined;
    for (const auto& line : layout.lines) {
        EXPECT_LE(line.width, 100.5f);
        // Three characters take six bytes; a cut after the fifth would leave an odd count here.
        EXPECT_EQ(line.text.size() % 2, 0u) << "a character was split: " << line.text;
        joined += line.text;
    }
    EXPECT_EQ(joined, word);
}

// A word a smaller size keeps whole is set smaller rather than broken
// between characters ("Conta" / "ct" on a narrow button); two words still
// take two lines at the full size when they fit so.
TEST_F(TextLayoutTest, AWordIsShrunkRatherThanBrokenWhenASmallerSizeKeepsItWhole) {
    TextStyle style;
    style.pixelSize = 24;
    style.minPixelSize = 12;
    const float width = 0.8f * LayoutText(resources, "Contact", {1000, 1000}, style).lines[0].width;
    TextLayout word = LayoutText(resources, "Contact", {width, 80}, style);
    ASSERT_EQ(word.lines.size(), 1u) << Joined(word);
    EXPECT_EQ(word.lines[0].text, "Contact");
    EXPECT_LT(word.pixelSize, 24);
    EXPECT_TRUE(word.fits);
    TextLayout words = LayoutText(resources, "Nous noter", {width, 80}, style);
    EXPECT_EQ(Joined(words), "Nous noter");
    EXPECT_EQ(words.lines.size(), 2u);
    EXPECT_EQ(words.pixelSize, 24);
}

// A name in a row: shrunk to the width down to the row's smallest size,
// and past it cut with "…", never wrapped or broken between characters.
TEST_F(TextLayoutTest, ALineTooWideAtTheMinimumEndsInAnEllipsis) {
    TextStyle style;
    style.wrap = false;
    style.ellipsis = true;
    style.pixelSize = 28;
    style.minPixelSize = 18;
    const struct {
        std::string name;
        float width;
        bool cut;
    } cases[] = {
        {"Ann", 200, false},
        {"Marie-Christine de la Fontaine", 560, false},  // fits at a smaller size
        {"Marie-Christine de la Fontaine", 200, true},
        {"Ééééééééééééééééééééééééééééé", 150, true},  // two bytes a character
        {"Zoé \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " in " + std::to_string(int(c.width)));
        TextLayout layout = LayoutText(resources, c.name, {c.width, 40}, style);
        ASSERT_EQ(layout.lines.size(), 1u);
        EXPECT_TRUE(layout.fits);
        const std::string& shown = layout.lines[0].text;
        EXPECT_LE(layout.lines[0].width, c.width + 0.5f);
        if (!c.cut) {
            EXPECT_EQ(shown, c.name);
            continue;
        }
        EXPECT_EQ(layout.pixelSize, 18) << "cut only at the smallest size";
        const std::string dots = "\u2026";
        ASSERT_GT(shown.size(), dots.size());
        ASSERT_EQ(shown.substr(shown.size() - dots.size()), dots);
        const std::string kept = shown.substr(0, shown.size() - dots.size());
        EXPECT_EQ(c.name.rfind(kept, 0), 0u) << "the name's own start";
        EXPECT_TRUE(base::IsValidUtf8(shown)) << "no character cut in two";
        EXPECT_GT(layout.lines[0].width, c.width * 0.7f) << "the row's room is used";
    }
}

// A statement heading a panel: the lines its box holds, the last ending in
// "…" where the text goes on; a text that fits is kept whole.
TEST_F(TextLayoutTest, WrappedTextTooTallAtTheMinimumKeepsItsStartAndEndsInAnEllipsis) {
    TextStyle style;
    style.ellipsis = true;
    style.pixelSize = 26;
    style.minPixelSize = 20;
    const Vec2 box{300, 80};
    TextLayout cut = LayoutText(resources, kLong, box, style);
    EXPECT_TRUE(cut.fits);
    EXPECT_EQ(cut.pixelSize, 20);
    ASSERT_GE(cut.lines.size(), 2u);
    EXPECT_LE(cut.bounds.y + cut.bounds.h, box.y + 0.5f);
    const std::string shown = Joined(cut);
    const std::string dots = "\u2026";
    ASSERT_EQ(shown.substr(shown.size() - dots.size()), dots);
    EXPECT_EQ(std::string(kLong).rfind(shown.substr(0, shown.size() - dots.size()), 0), 0u) << shown;
    for (const auto& line : cut.lines) EXPECT_LE(line.width, box.x + 0.5f) << line.text;

    TextLayout whole = LayoutText(resources, kLong, {300, 400}, style);
    EXPECT_EQ(Joined(whole), kLong);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    struct Case {
        TextAlign align;
        TextVerticalAlign vertical;
        float expectX;  // as a share of the free width
        float expectY;  // as a share of the free height
    };
    const Case cases[] = {
        {TextAlign::Left, TextVerticalAlign::Top, 0, 0},
        {TextAlign::Center, TextVerticalAlign::Middle, 0.5f, 0.5f},
        {TextAlign::Right, TextVerticalAlign::Bottom, 1, 1},
    };
    const Vec2 box{400, 300};
    for (const Case& c : cases) {
        TextStyle style;
        style.pixelSize = style.minPixelSize = 20;
        style.align = c.align;
        style.verticalAlign = c.vertical;
        TextLayout layout = LayoutText(resources, "Hi", box, style);
        ASSERT_EQ(layout.lines.size(), 1u);
        const auto& line = layout.lines[0];
        EXPECT_NEAR(line.x, (box.x - line.width) * c.expectX, 1.0f) << static_cast<int>(c.align);
        EXPECT_NEAR(line.y, (box.y - layout.bounds.h) * c.expectY, 1.0f) << static_cast<int>(c.vertical);
    }
}

TEST_F(TextLayoutTest, NewlinesStartNewLines) {
    TextStyle style;
    TextLayout layout = LayoutText(resources, "one\ntwo\n\nfour", {500, 500}, style);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(layout.lines[1].text, "two");
    EXPECT_EQ(layout.lines[2].text, "");
    EXPECT_GT(layout.lines[3].y, layout.lines[1].y);
}

}  // namespace
}  // namespace engine
