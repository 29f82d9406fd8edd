#include "InkwardenApp/Model/Files/TimelineText.h"

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>
#include <vector>

namespace inkwarden {

namespace {

UDate toUDate(Instant instant) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

// Making an ICU formatter or calendar costs far more than using one, and the sidebar formats two
// texts per row on every change of a hundred-entry timeline: keep one per zone, locale and pattern.
// Interface-thread only, like every caller.
template <typename T>
struct Cached {
    icu::UnicodeString zoneID;
    std::string locale;
    icu::UnicodeString pattern;
    std::unique_ptr<T> object;
};

icu::SimpleDateFormat& formatter(const icu::UnicodeString& pattern, const icu::TimeZone& zone,
                                 const icu::Locale& locale) {
    static std::vector<Cached<icu::SimpleDateFormat>> cache;
    icu::UnicodeString zoneID;
    zone.getID(zoneID);
    for (auto& entry : cache) {
        if (entry.pattern == pattern && entry.zoneID == zoneID && entry.locale == locale.getName()) {
            return *entry.object;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    format->setTimeZone(zone);
    cache.push_back({zoneID, locale.getName(), pattern, std::move(format)});
    return *cache.back().object;
}

// The local calendar day of instant as a Julian day number, so that "the day before" is one less.
int32_t localDay(Instant instant, const icu::TimeZone& zone, const icu::Locale& locale) {
    static std::vector<Cached<icu::Calendar>> cache;
    icu::UnicodeString zoneID;
    zone.getID(zoneID);
    icu::Calendar* calendar = nullptr;
    for (auto& entry : cache) {
        if (entry.zoneID == zoneID && entry.locale == locale.getName()) calendar = entry.object.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    if (!calendar) {
        std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(zone, locale, status));
        if (U_FAILURE(status) || !made) return 0;
        cache.push_back({zoneID, locale.getName(), {}, std::move(made)});
        calendar = cache.back().object.get();
    }
    calendar->setTime(toUDate(instant), status);
    const int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
    return U_SUCCESS(status) ? day : 0;
}

std::string format(const char* pattern, Instant d, const icu::TimeZone& zone, const icu::Locale& locale) {
    icu::UnicodeString text;
    formatter(icu::UnicodeString(pattern), zone, locale).format(toUDate(d), text);
    std::string out;
    return text.toUTF8String(out);
}

const icu::TimeZone& userZone() {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return *zone;
}

}  // namespace

std::string relativeTime(Instant d, Instant now, const icu::TimeZone& zone, const icu::Locale& locale) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - d).count();
    if (seconds < 60) return "just now";
    if (seconds < 3600) return std::to_string(seconds / 60) + "m ago";
    const int32_t day = localDay(d, zone, locale);
    const int32_t today = localDay(now, zone, locale);
    if (day == today) {
        icu::UnicodeString text;
        formatter(icu::UnicodeString("h:mm a"), zone, locale).format(toUDate(d), text);
        text.toLower(icu::Locale::getRoot());
        std::string out;
        return text.toUTF8String(out);
    }
    if (day == today - 1) return "yesterday";
    return shortDate(d, now, zone, locale);
}

std::string relativeTime(Instant d, Instant now) { return relativeTime(d, now, userZone(), icu::Locale::getDefault()); }

std::string shortDate(Instant d, Instant now, const icu::TimeZone& zone, const icu::Locale& locale) {
    constexpr auto year = std::chrono::days(365);
    return format(now - d > year ? "MMM d, y" : "MMM d", d, zone, locale);
}

std::string rowSubtitle(const HistoryFile& entry, Instant now, const icu::TimeZone& zone, const icu::Locale& locale) {
    std::string subtitle = "Opened " + relativeTime(entry.lastOpened, now, zone, locale);
    if (entry.creationDate) subtitle += " \u00B7 Created " + shortDate(*entry.creationDate, now, zone, locale);
    return subtitle;
}

std::string rowSubtitle(const HistoryFile& entry, Instant now) {
    return rowSubtitle(entry, now, userZone(), icu::Locale::getDefault());
}

}  // namespace inkwarden
