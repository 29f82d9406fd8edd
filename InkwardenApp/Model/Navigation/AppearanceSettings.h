#pragma once

#include "InkwardenApp/Platform/Appearance.h"
#include "InkwardenApp/Platform/Preferences.h"

#include <sigc++/signal.h>

#include <array>
#include <optional>
#include <string_view>

namespace inkwarden {

// The reader's appearance choice. `automatic` follows the desktop; its raw value is "auto" (the
// word itself is reserved in C++).
enum class AppearanceMode { automatic, light, dark };

// Every mode in menu order.
inline constexpr std::array<AppearanceMode, 3> allAppearanceModes = {AppearanceMode::automatic, AppearanceMode::light,
                                                                     AppearanceMode::dark};

// The stored form and identity of mode: "auto", "light" or "dark".
std::string_view rawValue(AppearanceMode mode);

// The mode whose raw value is exactly raw (case-sensitive), or nothing.
std::optional<AppearanceMode> appearanceModeFromRawValue(std::string_view raw);

// The View menu's label for mode: "Auto", "Light" or "Dark".
std::string_view menuLabel(AppearanceMode mode);

// The one appearance choice of the application: stored under "appearance" in the preferences,
// applied to every window through Appearance, and observed by the document pages. Interface-thread
// only.
class AppearanceSettings {
public:
    static constexpr const char* preferenceKey = "appearance";

    // Reads the stored mode (anything unrecognised, or nothing, gives automatic) and applies it
    // without writing it back.
    AppearanceSettings(Preferences& preferences, Appearance& appearance);
    AppearanceSettings(const AppearanceSettings&) = delete;
    AppearanceSettings& operator=(const AppearanceSettings&) = delete;

    // The production instance on Preferences::shared() and the libadwaita style manager, created on
    // first use; needs GTK initialised. Built in Views/Desktop/SharedInstances.cpp.
    static AppearanceSettings& shared();

    AppearanceMode mode() const { return mode_; }

    // Stores mode, notifying observers only when it changed; then always saves it under
    // "appearance" and applies it.
    void setMode(AppearanceMode mode);

    // Emitted with the new mode after it changed.
    sigc::signal<void(AppearanceMode)>& signalModeChanged() { return modeChanged_; }

private:
    void apply();

    Preferences& preferences_;
    Appearance& appearance_;
    AppearanceMode mode_ = AppearanceMode::automatic;
    sigc::signal<void(AppearanceMode)> modeChanged_;
};

}  // namespace inkwarden
