/*
 * Turns file names and arbitrary bytes into valid UTF-8 through GLib, and escapes control
 * characters for terminals and logs. terminalText builds on displayText, so invalid bytes are
 * replaced before any escaping.
 */
#include "InkwardenApp/Platform/DisplayText.h"

#include "InkwardenApp/Platform/GLibPtr.h"

#include <glib.h>

#include <cstdio>

namespace inkwarden {

std::string displayName(const std::filesystem::path& path) {
    return GLibPtr<char>(g_filename_display_name(path.c_str())).get();
}

std::string displayBaseName(const std::filesystem::path& path) { return displayName(path.filename()); }

std::string displayText(std::string_view text) {
    // Text that is already valid is returned as a plain copy.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    return GLibPtr<char>(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()))).get();
}

std::string terminalText(std::string_view text) {
    const std::string valid = displayText(text);
    std::string escaped;
    escaped.reserve(valid.size());
    const char* const end = valid.data() + valid.size();
    for (const char* position = valid.data(); position < end;) {
        const gunichar c = g_utf8_get_char(position);
        const char* next = g_utf8_next_char(position);
        // C0 controls, DEL and C1 controls become "\x" and two hex digits. For example, ESC
        // becomes \x1B and a line feed \x0A. Other characters keep their UTF-8 bytes.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
            escaped += code;
        } else {
            escaped.append(position, next);
        }
        position = next;
    }
    return escaped;
}

}  // namespace inkwarden
