// The weekly reminders as calendar events: a closed browser page cannot show
// its reminders, so the browser build offers them as an iCalendar file the
// phone's calendar takes in. The nights are the ones the weekly series
// schedules (ids 1 to 6), counted from the same moment.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct GameNight {
    int id = 0;
    std::int64_t start = 0;  // seconds since 1970
    std::string title;
    std::string body;
};

// The six weekly reminders from `now` (whose local time is `local`): a Friday
// evening, the Saturday of the week after, and so on, with the series' texts.
std::vector<GameNight> WeeklyGameNights(std::time_t now, const std::tm& local, const std::string& title,
                                        const std::string& fridayText, const std::string& saturdayText);

// A moment as iCalendar writes it in UTC: "20260306T203000Z".
std::string CalendarUtc(std::int64_t seconds);

// An iCalendar file (RFC 5545): one event a night, in UTC, with an alarm at
// its start; `stamp` is when the file is made.
std::string GameNightsCalendar(const std::vector<GameNight>& nights, std::time_t stamp);
