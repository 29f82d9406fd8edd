#pragma once

#include "InkwardenApp/Platform/SerialExecutor.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace inkwarden {

// Timings of launches and renders. Every timing is logged (category "Performance"); when the
// environment variable INKWARDEN_LOCAL_METRICS is exactly "1" it is also appended as a CSV row to
// perf-metrics.csv. Work runs on the object's own serial executor, so rows never interleave and
// callers never wait for the disk.
class PerformanceMetrics {
public:
    // Reads INKWARDEN_LOCAL_METRICS once. When it is on and applicationSupportDirectory is given,
    // rows go to applicationSupportDirectory/Inkwarden/perf-metrics.csv; that directory is
    // created here (failures are ignored).
    explicit PerformanceMetrics(std::optional<std::filesystem::path> applicationSupportDirectory);
    PerformanceMetrics(const PerformanceMetrics&) = delete;
    PerformanceMetrics& operator=(const PerformanceMetrics&) = delete;

    // The production instance over the XDG data home, created on first use and never destroyed.
    // Built in Views/Desktop/SharedInstances.cpp.
    static PerformanceMetrics& shared();

    // Hands one timing to the executor and returns at once: a negative ms counts as 0, every ","
    // in context becomes ";". Callable from any thread.
    void record(std::string metric, double ms, std::string context);

    // Blocks until every timing recorded so far is logged and written. For tests.
    void waitUntilIdle() { executor_.waitUntilIdle(); }

    // Where rows go; nothing when the CSV is off.
    const std::optional<std::filesystem::path>& metricsFileURL() const { return metricsFileURL_; }
    bool isLocalMetricsEnabled() const { return isLocalMetricsEnabled_; }

    // One CSV row: "<UTC time stamp>,<metric>,<ms with three decimals>,<context>\n", for example
    // "2025-03-01T09:30:05Z,app_launch_ms,123.457,didFinishLaunching\n". ms and context as given.
    static std::string csvRow(std::chrono::system_clock::time_point time, const std::string& metric, double ms,
                              const std::string& context);

private:
    void write(const std::string& metric, double ms, const std::string& context);
    void append(const std::string& row);

    std::optional<std::filesystem::path> metricsFileURL_;
    bool isLocalMetricsEnabled_ = false;
    bool appendFailureReported_ = false;  // the executor's thread only
    bool checkedLastRow_ = false;         // the executor's thread only
    // Last, so that it finishes its jobs before the fields they use go away.
    SerialExecutor executor_{"PerformanceMetrics"};
};

}  // namespace inkwarden
