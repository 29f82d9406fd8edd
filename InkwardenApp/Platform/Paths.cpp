#include "InkwardenApp/Platform/Paths.h"

#include <glib.h>

#include <cstdlib>
#include <system_error>

namespace inkwarden {

namespace {

std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return home;
    // Falls back to the password database, as GLib does for a missing HOME.
    return g_get_home_dir();
}

// Under the XDG base directory rules a relative value is invalid and must be ignored.
std::filesystem::path xdgDirectory(const char* variable, const std::filesystem::path& fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value == '/') return value;
    return homeDirectory() / fallback;
}

}  // namespace

std::filesystem::path configHome() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path dataHome() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return path;
}

}  // namespace inkwarden
