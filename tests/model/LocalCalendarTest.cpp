#include "InkwardenApp/Model/Files/LocalCalendar.h"

#include "support/CaseName.h"
#include "support/PinnedTimeZone.h"

#include <gtest/gtest.h>

namespace inkwarden {
namespace {

using test::localTime;
using test::PinnedTimeZone;
using namespace std::chrono_literals;

struct DayCase {
    const char* name;
    const char* zone;
    int year, month, day, hour, minute;  // the instant, local time
    int offset;
    int startYear, startMonth, startDay, startHour;  // the expected start, local time
};

void PrintTo(const DayCase& c, std::ostream* out) { *out << c.name; }

class LocalCalendarDays : public ::testing::TestWithParam<DayCase> {};

TEST_P(LocalCalendarDays, StartsOnLocalMidnight) {
    const DayCase& c = GetParam();
    PinnedTimeZone zone(c.zone);
    const Instant instant = localTime(c.year, c.month, c.day, c.hour, c.minute);
    EXPECT_EQ(startOfLocalDay(instant, c.offset), localTime(c.startYear, c.startMonth, c.startDay, c.startHour));
}

INSTANTIATE_TEST_SUITE_P(
    LocalCalendar, LocalCalendarDays,
    ::testing::Values(DayCase{"Midday", "Europe/Berlin", 2024, 6, 12, 13, 5, 0, 2024, 6, 12, 0},
                      DayCase{"FirstSecondIsItsOwnDay", "Europe/Berlin", 2024, 6, 12, 0, 0, 0, 2024, 6, 12, 0},
                      DayCase{"AcrossMonthAndYear", "Europe/Berlin", 2024, 1, 1, 9, 0, -1, 2023, 12, 31, 0},
                      // The day of the spring change has 23 hours; the days before it still start at midnight.
                      DayCase{"BackOverSpringChange", "Europe/Berlin", 2024, 3, 31, 10, 0, -7, 2024, 3, 24, 0},
                      DayCase{"OnSpringChangeDay", "Europe/Berlin", 2024, 3, 31, 23, 30, 0, 2024, 3, 31, 0},
                      DayCase{"BackOverAutumnChange", "Europe/Berlin", 2024, 10, 28, 0, 30, -1, 2024, 10, 27, 0},
                      DayCase{"ForwardOverAutumnChange", "Europe/Berlin", 2024, 10, 26, 12, 0, 2, 2024, 10, 28, 0},
                      // São Paulo moved its clocks from 00:00 to 01:00 that day: the day starts at 01:00.
                      DayCase{"MidnightThatDoesNotExist", "America/Sao_Paulo", 2018, 11, 4, 12, 0, 0, 2018, 11, 4, 1},
                      DayCase{"FarEastOfUTC", "Pacific/Kiritimati", 2024, 5, 1, 0, 30, 0, 2024, 5, 1, 0}),
    test::CaseName());

}  // namespace
}  // namespace inkwarden
