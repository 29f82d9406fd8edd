/*
 * Lets a test see log output. While a LogCapture exists it replaces the Log sink with one that
 * stores each line under a mutex, and its destructor clears the sink. lines() returns a copy, so
 * callers can read it while other threads keep logging.
 */
#pragma once

#include "InkwardenApp/Platform/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace inkwarden::test {

struct LogLine {
    LogLevel level;
    std::string category;
    std::string message;
    bool operator==(const LogLine&) const = default;
};

// Captures every log line written while it exists, from any thread.
class LogCapture {
public:
    LogCapture() {
        // The sink captures this, so copying is deleted to keep the pointer tied to this one
        // object.
        Log::setSinkForTesting([this](LogLevel level, std::string_view category, std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(category), std::string(message)});
        });
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // An empty sink is set back on destruction.
    ~LogCapture() { Log::setSinkForTesting({}); }

    std::vector<LogLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace inkwarden::test
