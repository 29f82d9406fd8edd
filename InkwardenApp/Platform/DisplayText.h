#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace inkwarden {

// File names are bytes, and a name that is not UTF-8 is a fine name for the file system but not a
// text: GTK's labels and the accessibility bus assert on it (GVariant strings must be UTF-8), Pango
// draws garbage, and a terminal obeys the escape sequences a name may carry. Everything that shows
// or announces a name goes through these; the file itself is still opened by its real bytes.

// path as a person reads it: valid UTF-8, every byte that is not standing as U+FFFD.
std::string displayName(const std::filesystem::path& path);

// The last component of path (std::filesystem's filename(): empty for "/" and for a path that
// ends in a separator), converted as displayName does.
std::string displayBaseName(const std::filesystem::path& path);

// text as valid UTF-8, every invalid byte standing as U+FFFD.
std::string displayText(std::string_view text);

// text for a terminal or a log line: displayText, with every control character (C0, DEL and C1,
// line feeds and escapes included) written as "\xNN", so that a name can neither start a new line
// nor steer the terminal.
std::string terminalText(std::string_view text);

}  // namespace inkwarden
