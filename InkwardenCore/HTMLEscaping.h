#pragma once

#include <string>
#include <string_view>

namespace inkwarden {

// Appends text to out with "&", "<", ">", "\"" and "'" written as entities; every other byte is
// copied, so a character followed by combining marks is escaped like any other.
void appendEscapedHTML(std::string& out, std::string_view text);

// text with the five characters escaped; text itself when none of them occurs.
std::string escapeHTML(std::string_view text);

}  // namespace inkwarden
