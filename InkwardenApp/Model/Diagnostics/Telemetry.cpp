#include "InkwardenApp/Model/Diagnostics/Telemetry.h"

#include "InkwardenApp/BuildSettings.h"
#include "InkwardenApp/Platform/Log.h"

#include <glib.h>

#include <cstdlib>

namespace inkwarden {

namespace {

// White space and line breaks in Unicode's sense: the separators (Zs, Zl, Zp), tab, line feed,
// vertical tab, form feed, carriage return and next line (U+0085).
bool isBlank(gunichar c) { return c == 0x85 || g_unichar_isspace(c); }

std::string_view trimmed(std::string_view text) {
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    while (start < end) {
        const gunichar c = g_utf8_get_char_validated(start, end - start);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isBlank(c)) break;
        start = g_utf8_next_char(start);
    }
    const char* stop = end;
    while (stop > start) {
        const char* previous = g_utf8_find_prev_char(start, stop);
        if (previous == nullptr) previous = start;
        const gunichar c = g_utf8_get_char_validated(previous, stop - previous);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isBlank(c)) break;
        stop = previous;
    }
    return {start, static_cast<size_t>(stop - start)};
}

}  // namespace

std::string telemetryDSN(std::string_view buildSetting, const char* environmentValue) {
    if (const auto dsn = trimmed(buildSetting); !dsn.empty()) return std::string(dsn);
    return std::string(trimmed(environmentValue ? environmentValue : ""));
}

std::string telemetryDSN() { return telemetryDSN(buildSettings::sentryDSN, std::getenv("INKWARDEN_SENTRY_DSN")); }

void configureTelemetry() {
    const Log log{"Telemetry"};
    if (!telemetryDSN().empty()) {
        log.notice("Crash telemetry DSN provided, but telemetry runtime is disabled in this build");
    } else {
        log.debug("Crash telemetry disabled (no DSN configured)");
    }
}

}  // namespace inkwarden
