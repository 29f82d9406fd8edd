/*
 * Checks PerformanceMetrics, which logs every timing and, only when INKWARDEN_LOCAL_METRICS is
 * exactly "1", also appends it as a CSV row to Inkwarden/perf-metrics.csv under the data directory
 * it is given. Rows are written on a metrics thread, so each test calls waitUntilIdle before
 * reading the file or the log. Further tests pin the row format, the removal of temporary files
 * left by ended runs, and what happens when the file already exists, ends in a broken row, or is
 * replaced by a directory, a FIFO, a link to a device, or a plain file where the directory
 * belongs.
 */
#include "InkwardenApp/Model/Diagnostics/PerformanceMetrics.h"

#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using test::LogCapture;
using test::LogLine;
using test::readFile;
using test::TemporaryDirectory;

// Sets INKWARDEN_LOCAL_METRICS (or unsets it) for the life of the object.
class MetricsSwitch {
public:
    // The third argument to setenv overwrites any value already set.
    explicit MetricsSwitch(const char* value) {
        if (value) {
            ::setenv("INKWARDEN_LOCAL_METRICS", value, 1);
        } else {
            ::unsetenv("INKWARDEN_LOCAL_METRICS");
        }
    }
    ~MetricsSwitch() { ::unsetenv("INKWARDEN_LOCAL_METRICS"); }
};

TEST(PerformanceMetrics, OnlyExactlyOneSwitchesTheFileOn) {
    // Unset, empty, other true-looking words, a leading zero and any surrounding whitespace all
    // leave the file off.
    const std::vector<const char*> off = {nullptr, "", "0", "true", "yes", "01", " 1", "1 ", "1\n"};
    for (const char* value : off) {
        SCOPED_TRACE(value ? value : "(unset)");
        // Set before the metrics object is made, and dropped at the end of each pass.
        MetricsSwitch metricsSwitch(value);
        TemporaryDirectory data;
        LogCapture log;
        PerformanceMetrics metrics(data.path());
        metrics.record("render_ms", 5, "appear");
        metrics.waitUntilIdle();
        EXPECT_FALSE(metrics.isLocalMetricsEnabled());
        EXPECT_EQ(metrics.metricsFileURL(), std::nullopt);
        EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "nothing may be written";
        // The log line is written even with the file off, with the time to two decimals.
        EXPECT_EQ(log.lines(),
                  (std::vector<LogLine>{{LogLevel::info, "Performance", "metric=render_ms ms=5.00 context=appear"}}));
    }
}

TEST(PerformanceMetrics, WritesOneRowPerTimingAndLogsEachOne) {
    MetricsSwitch metricsSwitch("1");
    TemporaryDirectory data;
    LogCapture log;
    // The share directory does not exist yet; the constructor makes share/Inkwarden when the file
    // is on.
    PerformanceMetrics metrics(data / "share");
    EXPECT_TRUE(metrics.isLocalMetricsEnabled());
    EXPECT_EQ(metrics.metricsFileURL(), data / "share/Inkwarden/perf-metrics.csv");
    EXPECT_TRUE(std::filesystem::is_directory(data / "share/Inkwarden")) << "made at creation";

    // Floored to whole seconds because the row's time stamp has no fraction, so a stamp taken
    // within the same second still counts as not earlier.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    metrics.record("app_launch_ms", 123.4567, "didFinishLaunching");
    metrics.record("render_ms", -3, "file-change");
    // The three values show rounding, clamping and escaping: 123.4567 becomes 123.457 in the file
    // and 123.46 in the log, -3 becomes 0.000, 0.0049 becomes 0.005 in the file but 0.00 in the
    // log, and the commas in the context become semicolons so each row keeps four columns.
    metrics.record("switch_render_ms", 0.0049, "a,b,,c");
    metrics.waitUntilIdle();
    const auto after = std::chrono::system_clock::now();

    const std::string csv = readFile(data / "share/Inkwarden/perf-metrics.csv");
    // regex_match must cover the whole file, so there is no header and exactly these three rows in
    // this order.
    const std::regex rows(
        "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ),app_launch_ms,123\\.457,didFinishLaunching\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ,render_ms,0\\.000,file-change\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ,switch_render_ms,0\\.005,a;b;;c\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(csv, match, rows)) << csv;
    // The time stamp is UTC and falls within the recording.
    std::tm stamp{};
    ASSERT_NE(strptime(match[1].str().c_str(), "%Y-%m-%dT%H:%M:%SZ", &stamp), nullptr);
    // timegm reads the parsed fields as UTC, so a stamp written in local time would fall outside
    // the range unless the zone is UTC.
    const auto recorded = std::chrono::system_clock::from_time_t(timegm(&stamp));
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, after);

    EXPECT_EQ(log.lines(),
              (std::vector<LogLine>{
                  {LogLevel::info, "Performance", "metric=app_launch_ms ms=123.46 context=didFinishLaunching"},
                  {LogLevel::info, "Performance", "metric=render_ms ms=0.00 context=file-change"},
                  {LogLevel::info, "Performance", "metric=switch_render_ms ms=0.00 context=a;b;;c"},
              }));
}

TEST(PerformanceMetrics, RowFormat) {
    // The 999 milliseconds are cut off, not rounded: the expected stamp keeps the same second.
    const auto time = std::chrono::system_clock::from_time_t(1740821405) + std::chrono::milliseconds(999);
    EXPECT_EQ(PerformanceMetrics::csvRow(time, "app_launch_ms", 123.4567, "didFinishLaunching"),
              "2025-03-01T09:30:05Z,app_launch_ms,123.457,didFinishLaunching\n");
    // A third of a million stays in fixed notation with three decimals, not an exponent.
    EXPECT_EQ(PerformanceMetrics::csvRow(time, "render_ms", 1e6 / 3, "appear"),
              "2025-03-01T09:30:05Z,render_ms,333333.333,appear\n");
}

// Temporary files of runs killed while they created the file go; another running reader's stays.
TEST(PerformanceMetrics, TemporaryFilesOfEndedRunsAreRemoved) {
    MetricsSwitch metricsSwitch("1");
    TemporaryDirectory data;
    // The child exits at once and is reaped, leaving a process id that no longer runs.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string prefix = "Inkwarden/perf-metrics.csv.tmp-";
    const std::string live = prefix + std::to_string(::getppid()) + "-Qw3rTy";
    // Three temporary names: one tagged with the ended id, one with no id at all, and one tagged
    // with the id of this test's parent process, which is still running.
    for (const std::string& name : {prefix + std::to_string(ended) + "-Ab12Cd", prefix + "Ab12Cd", live}) {
        test::writeFile(data / name, "2026-12-12T10:00:00Z,rend");
    }
    PerformanceMetrics metrics(data.path());
    metrics.record("render_ms", 1, "appear");
    metrics.waitUntilIdle();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(data / "Inkwarden")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Only the real file and the running process's temporary file remain.
    EXPECT_EQ(left, (std::vector<std::string>{"perf-metrics.csv", live.substr(std::string("Inkwarden/").size())}));
}

TEST(PerformanceMetrics, AppendsToAnExistingFileAndReportsOnlyFailedAppends) {
    MetricsSwitch metricsSwitch("1");
    TemporaryDirectory data;
    test::writeFile(data / "Inkwarden/perf-metrics.csv", "earlier row\n");
    {
        LogCapture log;
        PerformanceMetrics metrics(data.path());
        metrics.record("render_ms", 1, "appear");
        metrics.waitUntilIdle();
        const std::string csv = readFile(data / "Inkwarden/perf-metrics.csv");
        EXPECT_TRUE(csv.starts_with("earlier row\n")) << csv;
        EXPECT_TRUE(csv.ends_with(",render_ms,1.000,appear\n")) << csv;
        // One line means only the info line: a successful append logs no error.
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        // A run killed in the middle of a row left it without its line end: the fragment goes
        // before the next row, which would otherwise continue it.
        test::writeFile(data / "Inkwarden/perf-metrics.csv", "earlier row\n2026-12-12T10:00:00Z,rend");
        PerformanceMetrics metrics(data.path());
        metrics.record("render_ms", 2, "appear");
        metrics.waitUntilIdle();
        const std::string csv = readFile(data / "Inkwarden/perf-metrics.csv");
        EXPECT_TRUE(csv.starts_with("earlier row\n")) << csv;
        // Two line ends, the earlier row's and the new row's, show the fragment was dropped rather
        // than closed into a line of its own.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
        EXPECT_TRUE(csv.ends_with(",render_ms,2.000,appear\n")) << csv;
    }
    {
        // A directory where the file should be: appending fails and says why.
        TemporaryDirectory blocked;
        std::filesystem::create_directories(blocked / "Inkwarden/perf-metrics.csv");
        LogCapture log;
        PerformanceMetrics metrics(blocked.path());
        metrics.record("render_ms", 1, "appear");
        metrics.waitUntilIdle();
        const auto lines = log.lines();
        // The info line, then one error carrying the system's reason.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1],
                  (LogLine{LogLevel::error, "Performance", "Failed to append local metrics: Is a directory"}));
    }
    for (const auto& [name, make] :
         std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>>{
             {"FIFO", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
             {"LinkToADevice", [](const auto& file) { std::filesystem::create_symlink("/dev/null", file); }}}) {
        // Neither holds the metrics thread nor takes rows: a FIFO without a reader would block
        // once full, and rows sent to a device are lost without a word.
        SCOPED_TRACE(name);
        TemporaryDirectory odd;
        std::filesystem::create_directories(odd / "Inkwarden");
        make(odd / "Inkwarden/perf-metrics.csv");
        LogCapture log;
        PerformanceMetrics metrics(odd.path());
        for (int i = 0; i < 3; ++i) metrics.record("render_ms", 1, "appear");
        metrics.waitUntilIdle();
        const auto lines = log.lines();
        // Three info lines and one error: the failure is reported once, not for each of the three
        // records.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1],
                  (LogLine{LogLevel::error, "Performance", "Failed to append local metrics: not a regular file"}));
    }
    {
        // A plain file where the directory should be: the first write fails without a word.
        TemporaryDirectory blocked;
        test::writeFile(blocked / "Inkwarden", "");
        LogCapture log;
        PerformanceMetrics metrics(blocked.path());
        metrics.record("render_ms", 1, "appear");
        metrics.waitUntilIdle();
        // Only the info line, and the plain file keeps its empty content.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(readFile(blocked / "Inkwarden"), "");
    }
}

}  // namespace
}  // namespace inkwarden
