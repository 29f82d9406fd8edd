#include "InkwardenApp/Model/Files/TimelineText.h"

#include "support/PinnedTimeZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;
using test::localTime;
using test::PinnedTimeZone;

// Berlin on a Wednesday afternoon, English (United States) names and hours.
class TimelineTextTest : public ::testing::Test {
protected:
    PinnedTimeZone pinned{"Europe/Berlin"};  // localTime reads TZ
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("Europe/Berlin")};
    icu::Locale locale{"en_US"};
    Instant now = localTime(2024, 6, 12, 15, 30);

    std::string ago(Instant d) { return relativeTime(d, now, *zone, locale); }
};

struct RelativeCase {
    const char* name;
    Instant (*instant)(Instant now);
    const char* expected;
};

class RelativeTimeTest : public TimelineTextTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(RelativeTimeTest, ReadsAsTheRowSaysIt) { EXPECT_EQ(ago(GetParam().instant(now)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    TimelineText, RelativeTimeTest,
    ::testing::Values(
        RelativeCase{"FiftyNineSeconds", [](Instant n) { return n - 59s; }, "just now"},
        RelativeCase{"InTheFuture", [](Instant n) { return n + 2h; }, "just now"},
        RelativeCase{"SixtySeconds", [](Instant n) { return n - 60s; }, "1m ago"},
        RelativeCase{"ThreeThousandFiveHundredNinetyNineSeconds", [](Instant n) { return n - 3599s; }, "59m ago"},
        RelativeCase{"TwoHoursAgoToday", [](Instant) { return localTime(2024, 6, 12, 13, 5); }, "1:05 pm"},
        RelativeCase{"JustAfterMidnight", [](Instant) { return localTime(2024, 6, 12, 0, 0, 1); }, "12:00 am"},
        RelativeCase{"Yesterday", [](Instant) { return localTime(2024, 6, 11, 9, 0); }, "yesterday"},
        RelativeCase{"TwoDaysAgo", [](Instant) { return localTime(2024, 6, 10, 23, 59); }, "Jun 10"},
        RelativeCase{"PreviousYear", [](Instant) { return localTime(2023, 12, 24, 18, 0); }, "Dec 24"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TimelineTextTest, MinutesComeBeforeTheCalendarDay) {
    now = localTime(2024, 6, 12, 0, 10);
    EXPECT_EQ(ago(localTime(2024, 6, 11, 23, 50)), "20m ago");
    EXPECT_EQ(ago(localTime(2024, 6, 11, 22, 0)), "yesterday");
}

TEST_F(TimelineTextTest, TheZoneDecidesTheDayAndTheHour) {
    // 23:30 in Berlin is already the next day in Tokyo.
    std::unique_ptr<icu::TimeZone> tokyo(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    const Instant lateEvening = localTime(2024, 6, 11, 23, 30);
    now = localTime(2024, 6, 12, 9, 0);
    EXPECT_EQ(relativeTime(lateEvening, now, *zone, locale), "yesterday");
    EXPECT_EQ(relativeTime(lateEvening, now, *tokyo, locale), "6:30 am");
}

TEST_F(TimelineTextTest, SubtitleNamesTheOpeningAndTheCreationDate) {
    HistoryFile entry{"/notes/plan.md", now - 5min, std::nullopt};
    EXPECT_EQ(rowSubtitle(entry, now, *zone, locale), "Opened 5m ago");
    // A creation date of today still shows as a date.
    entry.creationDate = now - 30s;
    EXPECT_EQ(rowSubtitle(entry, now, *zone, locale), "Opened 5m ago \u00B7 Created Jun 12");
    entry.lastOpened = localTime(2024, 6, 11, 8, 0);
    entry.creationDate = localTime(2022, 1, 3, 8, 0);
    EXPECT_EQ(rowSubtitle(entry, now, *zone, locale), "Opened yesterday \u00B7 Created Jan 3, 2022");
    // Within a year the date alone is clear; beyond it, the year is said too.
    entry.lastOpened = localTime(2023, 6, 14, 8, 0);
    entry.creationDate = localTime(2023, 6, 11, 8, 0);
    EXPECT_EQ(rowSubtitle(entry, now, *zone, locale), "Opened Jun 14 \u00B7 Created Jun 11, 2023");
}

}  // namespace
}  // namespace inkwarden
