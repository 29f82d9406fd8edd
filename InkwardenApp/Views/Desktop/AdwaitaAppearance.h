#pragma once

#include "InkwardenApp/Platform/Appearance.h"

namespace inkwarden {

// The application's colour scheme through libadwaita's default style manager: following the
// desktop, or forced light or dark for every window at once.
class AdwaitaAppearance final : public Appearance {
public:
    // Initialises libadwaita (and GTK); needs a display.
    AdwaitaAppearance();

    void setColorScheme(ColorScheme scheme) override;
};

}  // namespace inkwarden
