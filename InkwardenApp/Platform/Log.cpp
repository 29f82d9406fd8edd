#include "InkwardenApp/Platform/Log.h"

#include "InkwardenApp/Platform/DisplayText.h"

#include <glib.h>

#include <string>
#include <utility>

namespace inkwarden {

namespace {

Log::Sink& testSink() {
    static Log::Sink sink;
    return sink;
}

GLogLevelFlags glibLevel(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return G_LOG_LEVEL_DEBUG;
        case LogLevel::info: return G_LOG_LEVEL_INFO;
        case LogLevel::notice: return G_LOG_LEVEL_MESSAGE;
        // CRITICAL maps to the journal's "err" priority; G_LOG_LEVEL_ERROR would abort the process.
        case LogLevel::error: return G_LOG_LEVEL_CRITICAL;
    }
    return G_LOG_LEVEL_MESSAGE;
}

}  // namespace

Log::Log(std::string category) : category_(std::move(category)) {}

void Log::setSinkForTesting(Sink sink) { testSink() = std::move(sink); }

void Log::write(LogLevel level, std::string_view message) const {
    // Messages name files, and a file's name may hold any byte: escaped here, once for every line,
    // so that no name can forge a line of its own or steer the terminal the log goes to.
    const std::string text = terminalText(message);
    if (const auto& sink = testSink()) {
        sink(level, category_, text);
        return;
    }
    const std::string domainText(domain);
    const GLogField fields[] = {
        {"GLIB_DOMAIN", domainText.c_str(), -1},
        {"MESSAGE", text.c_str(), -1},
        {"CATEGORY", category_.c_str(), -1},
    };
    g_log_structured_array(glibLevel(level), fields, G_N_ELEMENTS(fields));
}

}  // namespace inkwarden
