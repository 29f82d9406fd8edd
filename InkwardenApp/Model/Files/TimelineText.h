#pragma once

#include "InkwardenApp/Model/Files/HistoryFile.h"
#include "InkwardenApp/Platform/WallClock.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <string>

namespace inkwarden {

// The texts of a timeline row that depend on the clock. Each is a pure function of the instants,
// the time zone and the locale; the short forms without those use the user's own (TZ and the
// process locale as ICU sees them).

// How long ago d was, as the row's subtitle says it: "just now" under a minute (and for instants
// in the future), whole minutes as "12m ago" under an hour, the time of day ("h:mm a", lower-cased)
// on the same calendar day as now, "yesterday" on the day before, else the date (shortDate).
std::string relativeTime(Instant d, Instant now, const icu::TimeZone& zone, const icu::Locale& locale);
std::string relativeTime(Instant d, Instant now);

// The date alone as the timeline shows it: abbreviated month and day ("MMM d"), and the year too
// ("MMM d, y") when d lies more than a year before now, so that last June does not read as this one.
std::string shortDate(Instant d, Instant now, const icu::TimeZone& zone, const icu::Locale& locale);

// "Opened " and the relative time of entry.lastOpened, then, when the entry knows its creation
// date, " · Created " and that date (always the date, never a relative text).
std::string rowSubtitle(const HistoryFile& entry, Instant now, const icu::TimeZone& zone, const icu::Locale& locale);
std::string rowSubtitle(const HistoryFile& entry, Instant now);

}  // namespace inkwarden
