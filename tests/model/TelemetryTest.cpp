#include "InkwardenApp/Model/Diagnostics/Telemetry.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace inkwarden {
namespace {

using test::LogCapture;
using test::LogLine;

TEST(Telemetry, TheBuildSettingWinsWhenNotBlankElseTheEnvironment) {
    struct Case {
        const char* build;
        const char* environment;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"", nullptr, ""},
        {"", "", ""},
        {"https://k@build/1", "https://k@env/2", "https://k@build/1"},
        {" \t\n https://k@build/1 \r\n", nullptr, "https://k@build/1"},
        {"   ", " https://k@env/2\n", "https://k@env/2"},
        {"\n\t", "\u00a0\u2028\u0085https://k@env/2\u3000", "https://k@env/2"},
        {"", " \n ", ""},
        {"", "a b", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " | " + (c.environment ? c.environment : "(unset)"));
        EXPECT_EQ(telemetryDSN(c.build, c.environment), c.expected);
    }
}

TEST(Telemetry, LogsOnlyWhetherADSNIsConfigured) {
    {
        ::unsetenv("INKWARDEN_SENTRY_DSN");
        LogCapture log;
        configureTelemetry();
        EXPECT_EQ(
            log.lines(),
            (std::vector<LogLine>{{LogLevel::debug, "Telemetry", "Crash telemetry disabled (no DSN configured)"}}));
    }
    {
        ::setenv("INKWARDEN_SENTRY_DSN", " https://secret@example.invalid/1\n", 1);
        LogCapture log;
        configureTelemetry();
        ::unsetenv("INKWARDEN_SENTRY_DSN");
        EXPECT_EQ(
            log.lines(),
            (std::vector<LogLine>{{LogLevel::notice, "Telemetry",
                                   "Crash telemetry DSN provided, but telemetry runtime is disabled in this build"}}));
    }
}

}  // namespace
}  // namespace inkwarden
