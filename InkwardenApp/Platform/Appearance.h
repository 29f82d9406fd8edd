#pragma once

namespace inkwarden {

// The light or dark look of the application's own windows.
enum class ColorScheme { followSystem, light, dark };

// The desktop's colour-scheme switch for the whole application. The views implement it with
// libadwaita's style manager; tests record what was asked.
class Appearance {
public:
    virtual ~Appearance() = default;

    // Makes every window of the application follow the desktop's setting (and its later changes),
    // or forces the light or the dark scheme.
    virtual void setColorScheme(ColorScheme scheme) = 0;
};

}  // namespace inkwarden
