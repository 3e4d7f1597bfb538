/*
 * Turns the weekly reminder series into iCalendar text. WeeklyGameNights steps through three
 * Friday and Saturday pairs with the same first delay and gaps as Notification, and
 * GameNightsCalendar writes each night as an event with its own alarm. Free text passes through
 * Escaped before AddLine folds it, so the added backslashes count towards the line length.
 */
#include "app/engagement/GameNights.h"

#include "app/engagement/Notification.h"

namespace {

// A TEXT value: backslash, comma, semicolon and line breaks escaped.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // A line break becomes a backslash and an n, and a carriage return is dropped, so CRLF
            // in a text gives one break and never ends the content line early.
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// One content line, folded at 75 octets (never inside a UTF-8 character),
// ended with CRLF.
void AddLine(std::string& out, const std::string& line) {
    std::size_t at = 0;
    std::size_t room = 75;
    // 160 ASCII bytes leave as pieces of 75, 74 and 11, the last two each behind a space that a
    // reader removes when it joins the lines again.
    while (line.size() - at > room) {
        std::size_t cut = at + room;
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out += line.substr(at, cut - at) + "\r\n ";
        at = cut;
        room = 74;  // the leading space counts
    }
    out += line.substr(at) + "\r\n";
}

}  // namespace

std::string CalendarUtc(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::vector<GameNight> WeeklyGameNights(std::time_t now, const std::tm& local, const std::string& title,
                                        const std::string& fridayText, const std::string& saturdayText) {
    std::vector<GameNight> nights;
    std::int64_t delay = Notification::FirstWeeklyDelay(local);
    for (int i = 0; i < 3; ++i) {
        // Fridays take the odd ids and Saturdays the even ones, matching the ids
        // ShowWeeklyNotiification gives the same nights.
        nights.push_back({2 * i + 1, now + delay, title, fridayText});
        delay += Notification::kFridayToSaturday;
        nights.push_back({2 * i + 2, now + delay, title, saturdayText});
        delay += Notification::kSaturdayToFriday;
    }
    return nights;
}

std::string GameNightsCalendar(const std::vector<GameNight>& nights, std::time_t stamp) {
    std::string out;
    AddLine(out, "BEGIN:VCALENDAR");
    AddLine(out, "VERSION:2.0");
    AddLine(out, "PRODID:-//Fendry//Game nights//EN");
    AddLine(out, "CALSCALE:GREGORIAN");
    AddLine(out, "METHOD:PUBLISH");
    for (const GameNight& night : nights) {
        AddLine(out, "BEGIN:VEVENT");
        // The same id each time, so a calendar that takes the file again replaces the night.
        AddLine(out, "UID:fendry-reminder-" + std::to_string(night.id) + "@fendry.game");
        AddLine(out, "DTSTAMP:" + CalendarUtc(stamp));
        AddLine(out, "DTSTART:" + CalendarUtc(night.start));
        AddLine(out, "DURATION:PT2H");
        AddLine(out, "SUMMARY:" + Escaped(night.title));
        AddLine(out, "DESCRIPTION:" + Escaped(night.body));
        AddLine(out, "BEGIN:VALARM");
        AddLine(out, "ACTION:DISPLAY");
        AddLine(out, "DESCRIPTION:" + Escaped(night.body));
        // The trigger counts from the event's start, so a zero duration rings at that moment.
        AddLine(out, "TRIGGER:PT0S");
        AddLine(out, "END:VALARM");
        AddLine(out, "END:VEVENT");
    }
    AddLine(out, "END:VCALENDAR");
    return out;
}
