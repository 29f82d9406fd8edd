#pragma once

#include <string>
#include <string_view>

namespace inkwarden {

// The crash-reporting switch. This build carries no reporting runtime: the switch only says in the
// log (category "Telemetry") whether a data source name was configured. The DSN itself is never
// logged or stored.

// buildSetting trimmed of white space and line breaks when that leaves something, else
// environmentValue (null when the variable is unset) trimmed the same way; possibly empty.
std::string telemetryDSN(std::string_view buildSetting, const char* environmentValue);

// telemetryDSN of the build's -DIWSentryDSN setting and the environment's INKWARDEN_SENTRY_DSN.
std::string telemetryDSN();

// Logs whether a DSN is configured. Called once during launch.
void configureTelemetry();

}  // namespace inkwarden
