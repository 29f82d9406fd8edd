#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace inkwarden {

// The interface fonts by file base name; their families are "Newsreader", "Geist" and "GeistMono"
// (fontconfig ignores the blank in "Geist Mono" when matching).
inline constexpr std::array<std::string_view, 3> appFontNames = {"Newsreader-Variable", "Geist-Variable",
                                                                 "GeistMono-Variable"};

// Registers NAME.ttf for each of appFontNames that exists in fontsDirectory with fontconfig, for
// this process only; returns the files registered. Missing files are skipped, failures ignored.
std::vector<std::filesystem::path> registerFonts(const std::filesystem::path& fontsDirectory);

// registerFonts on the resource bundle's "fonts" directory. Call once during start-up, before the
// first window is shown, so that GTK sees the families.
void registerAppFonts();

}  // namespace inkwarden
