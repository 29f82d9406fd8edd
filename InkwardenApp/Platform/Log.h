#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace inkwarden {

enum class LogLevel { debug, info, notice, error };

// One component's logger: GLib structured logging under the domain "com.tarnbridge.inkwarden" with
// a CATEGORY field naming the component. Lines go to the journal where there is one, else to
// standard error; debug lines show with G_MESSAGES_DEBUG=all. `notice` is the default level.
// Messages are written as terminalText (DisplayText.h): control characters escaped, invalid UTF-8
// replaced.
class Log {
public:
    static constexpr std::string_view domain = "com.tarnbridge.inkwarden";

    explicit Log(std::string category);

    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void notice(std::string_view message) const { write(LogLevel::notice, message); }
    void error(std::string_view message) const { write(LogLevel::error, message); }
    void write(LogLevel level, std::string_view message) const;

    const std::string& category() const { return category_; }

    // Tests capture log lines here instead of GLib; an empty function restores GLib. Not thread-safe
    // against concurrent logging: set it before the code under test runs.
    using Sink = std::function<void(LogLevel, std::string_view category, std::string_view message)>;
    static void setSinkForTesting(Sink sink);

private:
    std::string category_;
};

}  // namespace inkwarden
