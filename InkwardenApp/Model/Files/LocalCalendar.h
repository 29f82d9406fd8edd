#pragma once

#include "InkwardenApp/Platform/WallClock.h"

namespace inkwarden {

// Calendar days in the user's time zone (TZ, else the system's), read afresh on every call.

// The first instant of the calendar day that lies dayOffset days after the day containing instant
// (dayOffset may be negative). Days are counted on the calendar, so a daylight-saving change keeps
// the result on local midnight; where a clock change skips midnight the day starts at the first
// local time that exists.
Instant startOfLocalDay(Instant instant, int dayOffset = 0);

}  // namespace inkwarden
