// The game nights' calendar file: the six weekly reminders at the times the
// series gives them, as an iCalendar file a phone's calendar reads.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/engagement/GameNights.h"

#include "app/engagement/LocalClock.h"

namespace {

// Builds the weekly game nights from fixed moments of March 2026 and checks them as data and as a
// calendar file. NightsFrom passes one moment both as seconds and as local fields, and LocalOf
// turns a night's start back into local fields, so the expected hours hold in whatever time zone
// the machine uses. Parse undoes the line endings and folding of the file and notes whether they
// kept the rules. The second test then walks the parsed lines with a stack of open blocks to
// rebuild the events.
std::vector<GameNight> NightsFrom(std::chrono::system_clock::time_point at) {
    const std::time_t now = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&now, &local);
    return WeeklyGameNights(now, local, "Fendry", "Friday", "Saturday");
}

std::tm LocalOf(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// The file's content lines, unfolded, with their names and values.
struct Parsed {
    std::vector<std::pair<std::string, std::string>> lines;
    // Starts true and is cleared by the first bad line, so an empty text would pass; the test
    // therefore also requires that lines were found.
    bool crlf = true;
    bool short_ = true;
};

Parsed Parse(const std::string& text) {
    Parsed parsed;
    std::vector<std::string> raw;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.empty() || line.back() != '\r') parsed.crlf = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // size() counts bytes, as the limit does, so é counts as two. The CR is already off, but
        // the leading space of a continuation still counts.
        if (line.size() > 75) parsed.short_ = false;
        // A leading space marks a continuation: the space goes and the rest joins the line before
        // it, byte by byte, so even a character split by the fold is whole again.
        if (!line.empty() && line[0] == ' ' && !raw.empty())
            raw.back() += line.substr(1);
        else
            raw.push_back(line);
        at = end + 1;
    }
    for (const std::string& line : raw) {
        const std::size_t colon = line.find(':');
        // The split is at the first colon, so a value may hold more of them. Without a colon the
        // whole line becomes the name.
        parsed.lines.emplace_back(line.substr(0, colon),
                                  colon == std::string::npos ? "" : line.substr(colon + 1));
    }
    return parsed;
}

TEST(GameNights, AreTheSixWeeklyRemindersAtTheSeriesTimes) {
    // 2026-03-04 is a Wednesday.
    const struct {
        int day, hour, minute;  // now, in March 2026
        // The minute of now is kept and the hour becomes 21 unless it is already later: 10:30
        // gives 21:30, while 22:15 stays 22:15.
        int firstDay, firstHour, firstMinute;
    } cases[] = {
        {4, 10, 30, 6, 21, 30},   // Wednesday morning: this Friday at 21:30
        {6, 20, 59, 13, 21, 59},  // Friday before nine: next week's Friday
        {6, 22, 15, 13, 22, 15},  // Friday after nine: a week later, same time
        {7, 9, 0, 13, 21, 0},     // Saturday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("March " + std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        const std::vector<GameNight> nights = NightsFrom(LocalTime(2026, 3, c.day, c.hour, c.minute));
        ASSERT_EQ(nights.size(), 6u);
        const std::tm first = LocalOf(nights[0].start);
        EXPECT_EQ(first.tm_mday, c.firstDay);
        EXPECT_EQ(first.tm_hour, c.firstHour);
        EXPECT_EQ(first.tm_min, c.firstMinute);
        for (std::size_t i = 0; i < nights.size(); ++i) {
            EXPECT_EQ(nights[i].id, static_cast<int>(i) + 1);
            const bool friday = i % 2 == 0;
            EXPECT_EQ(LocalOf(nights[i].start).tm_wday, friday ? 5 : 6) << "night " << nights[i].id;
            EXPECT_EQ(nights[i].body, friday ? "Friday" : "Saturday");
            EXPECT_EQ(nights[i].title, "Fendry");
            // A Saturday 8 days after its Friday, the next Friday 6 days after that.
            if (i > 0) {
                // Six and eight days in seconds. From Friday 6 March the series goes to Saturday
                // 14 and then Friday 20, so a pair of nights takes two weeks.
                EXPECT_EQ(nights[i].start - nights[i - 1].start, friday ? 518400 : 691200);
            }
        }
    }
}

TEST(GameNights, TheCalendarFileHoldsOneEventANightThatACalendarReads) {
    std::vector<GameNight> nights = NightsFrom(LocalTime(2026, 3, 4, 10, 30));
    // A translation with the characters iCalendar escapes, and a long one that must fold.
    nights[1].body = "Samedi; soirée, jeux \\ rires\net plus";
    // 124 bytes. After "DESCRIPTION:" the two bytes of é are octets 74 and 75, right at the
    // folding limit.
    nights[2].body = std::string(60, 'x') + " é " + std::string(60, 'y');
    const std::string file = GameNightsCalendar(nights, 1700000000);
    const Parsed parsed = Parse(file);
    EXPECT_TRUE(parsed.crlf) << "content lines end with CRLF";
    EXPECT_TRUE(parsed.short_) << "content lines are folded at 75 octets";
    ASSERT_FALSE(parsed.lines.empty());
    EXPECT_EQ(parsed.lines.front(), (std::pair<std::string, std::string>{"BEGIN", "VCALENDAR"}));
    EXPECT_EQ(parsed.lines.back(), (std::pair<std::string, std::string>{"END", "VCALENDAR"}));

    // Each event, by its UID: its start, its text, an alarm; blocks balanced.
    std::map<std::string, std::map<std::string, std::string>> events;
    std::vector<std::string> open;
    std::map<std::string, std::string> current;
    bool hasVersion = false;
    for (const auto& [name, value] : parsed.lines) {
        if (name == "VERSION") hasVersion = value == "2.0";
        if (name == "BEGIN") {
            open.push_back(value);
            continue;
        }
        if (name == "END") {
            ASSERT_FALSE(open.empty());
            ASSERT_EQ(open.back(), value);
            open.pop_back();
            // The comma keeps the clear under the same if, so the next event starts empty. Events
            // sharing a UID would overwrite one another and leave fewer than six.
            if (value == "VEVENT") events[current["UID"]] = current, current.clear();
            if (value == "VALARM") current["ALARM"] = "yes";
            continue;
        }
        // Lines inside a nested alarm are skipped, so an alarm's own DESCRIPTION can't replace the
        // event's.
        if (!open.empty() && open.back() == "VEVENT") current[name] = value;
    }
    EXPECT_TRUE(open.empty());
    EXPECT_TRUE(hasVersion);
    ASSERT_EQ(events.size(), 6u);
    for (const GameNight& night : nights) {
        const std::string uid = "fendry-reminder-" + std::to_string(night.id) + "@fendry.game";
        ASSERT_TRUE(events.count(uid)) << uid;
        auto& event = events[uid];
        EXPECT_EQ(event["DTSTART"], CalendarUtc(night.start)) << uid;
        EXPECT_EQ(event["SUMMARY"], "Fendry");
        EXPECT_EQ(event["ALARM"], "yes") << uid;
        EXPECT_EQ(event["DTSTAMP"], "20231114T221320Z") << "the stamp, 1700000000 s, in UTC";
    }
    // Parse unfolds but doesn't unescape, so the escaped form is expected here: the line break has
    // become a backslash and an n.
    EXPECT_EQ(events["fendry-reminder-2@fendry.game"]["DESCRIPTION"],
              "Samedi\\; soirée\\, jeux \\\\ rires\\net plus");
    EXPECT_EQ(events["fendry-reminder-3@fendry.game"]["DESCRIPTION"], nights[2].body) << "unfolded whole";
}

}  // namespace
