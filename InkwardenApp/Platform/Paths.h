#pragma once

#include <filesystem>

namespace inkwarden {

// Where the application keeps its files, after the XDG base directory conventions. Each call
// reads the environment afresh, so tests can point them at a temporary home.

// $XDG_CONFIG_HOME when it is set to an absolute path, else $HOME/.config.
std::filesystem::path configHome();

// $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share.
std::filesystem::path dataHome();

// The running program's own file, resolved through /proc/self/exe; empty when that cannot be read.
std::filesystem::path executablePath();

}  // namespace inkwarden
