#include "InkwardenApp/Views/Desktop/AdwaitaAppearance.h"

#include <adwaita.h>
#include <gtest/gtest.h>

namespace inkwarden {
namespace {

TEST(AdwaitaAppearance, ForcesEachSchemeAndFollowsTheDesktopAgain) {
    AdwaitaAppearance appearance;
    AdwStyleManager* manager = adw_style_manager_get_default();

    appearance.setColorScheme(ColorScheme::dark);
    EXPECT_EQ(adw_style_manager_get_color_scheme(manager), ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(adw_style_manager_get_dark(manager));

    appearance.setColorScheme(ColorScheme::light);
    EXPECT_EQ(adw_style_manager_get_color_scheme(manager), ADW_COLOR_SCHEME_FORCE_LIGHT);
    EXPECT_FALSE(adw_style_manager_get_dark(manager));

    appearance.setColorScheme(ColorScheme::followSystem);
    EXPECT_EQ(adw_style_manager_get_color_scheme(manager), ADW_COLOR_SCHEME_DEFAULT);
    // Under the test display the desktop states no preference, so following it means light.
    EXPECT_FALSE(adw_style_manager_get_dark(manager));
}

}  // namespace
}  // namespace inkwarden
