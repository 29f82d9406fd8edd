/*
 * Maps appearance modes to their stored raw strings and menu labels, and keeps one mode in step
 * with the preferences and the window appearance. The constructor reads the stored string, falls
 * back to automatic, and applies it; setMode notifies observers first, then saves and applies, so
 * observers see the new mode() before anything is written.
 */
#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"

#include <string>

namespace inkwarden {

std::string_view rawValue(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::automatic: return "auto";
        case AppearanceMode::light: return "light";
        case AppearanceMode::dark: return "dark";
    }
    // Reached only for a value outside the three enumerators; it reads as automatic.
    return "auto";
}

std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw) {
    for (AppearanceMode mode : allAppearanceModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

std::string_view menuLabel(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::automatic: return "Auto";
        case AppearanceMode::light: return "Light";
        case AppearanceMode::dark: return "Dark";
    }
    return "Auto";
}

AppearanceSettings::AppearanceSettings(Preferences& preferences, Appearance& appearance)
    : preferences_(preferences), appearance_(appearance) {
    const auto stored = preferences_.string(preferenceKey);
    // A missing entry becomes "auto" and an unrecognised one fails to parse; either way the mode
    // is automatic.
    mode_ = appearanceModeFromRawValue(stored.value_or("auto")).value_or(AppearanceMode::automatic);
    apply();
}

void AppearanceSettings::setMode(AppearanceMode mode) {
    if (mode != mode_) {
        mode_ = mode;
        modeChanged_.emit(mode_);
    }
    // Saved even when unchanged, so choosing the mode already in effect still replaces an
    // unrecognised stored value.
    preferences_.setString(preferenceKey, std::string(rawValue(mode_)));
    apply();
}

void AppearanceSettings::apply() {
    switch (mode_) {
        case AppearanceMode::automatic: appearance_.setColorScheme(ColorScheme::followSystem); break;
        case AppearanceMode::light: appearance_.setColorScheme(ColorScheme::light); break;
        case AppearanceMode::dark: appearance_.setColorScheme(ColorScheme::dark); break;
    }
}

}  // namespace inkwarden
