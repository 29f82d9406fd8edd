#pragma once

#include "InkwardenApp/Platform/WallClock.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace inkwarden::test {

// Sets TZ for the lifetime of the object and restores the previous setting afterwards, so tests
// that depend on calendar days give the same result on every machine.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// The instant of a local wall-clock time in the current TZ; isDST picks the reading of an hour
// that occurs twice (-1 lets the C library choose).
inline Instant localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int isDST = -1) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = isDST;
    return std::chrono::system_clock::from_time_t(mktime(&local));
}

}  // namespace inkwarden::test
