#include "InkwardenApp/Model/Files/LocalCalendar.h"

#include <ctime>

namespace inkwarden {

Instant startOfLocalDay(Instant instant, int dayOffset) {
    using namespace std::chrono;
    const std::time_t seconds =
        static_cast<std::time_t>(floor<std::chrono::seconds>(instant.time_since_epoch()).count());
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday += dayOffset;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Let mktime decide whether daylight saving applies at that midnight: carrying over the
    // flag of the original instant would put the result an hour off local midnight whenever a
    // change lies between the two days. glibc moves a midnight that the clock skips forward to
    // the first local time after the gap.
    local.tm_isdst = -1;
    const std::time_t start = mktime(&local);
    return Instant(duration_cast<Instant::duration>(std::chrono::seconds(start)));
}

}  // namespace inkwarden
