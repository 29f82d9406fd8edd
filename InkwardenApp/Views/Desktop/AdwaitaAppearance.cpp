#include "InkwardenApp/Views/Desktop/AdwaitaAppearance.h"

#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"

#include <adwaita.h>

namespace inkwarden {

AdwaitaAppearance::AdwaitaAppearance() { adw_init(); }

void AdwaitaAppearance::setColorScheme(ColorScheme scheme) {
    // On the default manager ADW_COLOR_SCHEME_DEFAULT means "prefer light": follow the desktop's
    // preference and its later changes, light when it states none.
    AdwColorScheme adwaitaScheme = ADW_COLOR_SCHEME_DEFAULT;
    switch (scheme) {
        case ColorScheme::followSystem: adwaitaScheme = ADW_COLOR_SCHEME_DEFAULT; break;
        case ColorScheme::light: adwaitaScheme = ADW_COLOR_SCHEME_FORCE_LIGHT; break;
        case ColorScheme::dark: adwaitaScheme = ADW_COLOR_SCHEME_FORCE_DARK; break;
    }
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), adwaitaScheme);
}

}  // namespace inkwarden
