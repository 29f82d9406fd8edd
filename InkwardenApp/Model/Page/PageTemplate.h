#pragma once

#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// A font of the page: its file in the bundle's "fonts" directory and the reference to it as the
// style sheet writes it.
struct PageFont {
    std::string_view file;
    std::string_view reference;
};

inline constexpr std::array<PageFont, 3> pageFonts = {{
    {"Newsreader-Variable.ttf", "fonts/Newsreader-Variable.ttf"},
    {"Geist-Variable.ttf", "fonts/Geist-Variable.ttf"},
    {"GeistMono-Variable.ttf", "fonts/GeistMono-Variable.ttf"},
}};

// What every page is made from: the style sheet with its fonts inlined, and the highlighter.
struct PageAssets {
    std::string styleSheet;
    std::string highlighterScript;

    bool operator==(const PageAssets&) const = default;
};

// The style sheet text ("/* CSS not found */" when it cannot be read as UTF-8) with every
// "url('fonts/X.ttf') format('truetype')" of pageFonts replaced by the font as a base64 data URI,
// and the highlighter text (empty when it cannot be read). A font that cannot be read keeps its
// reference; a reference written any other way (double quotes, blanks) is left as it is.
PageAssets loadPageAssets(const std::filesystem::path& resourceBase);

// loadPageAssets of the resource bundle, built on the first call (thread-safe) and never again.
const PageAssets& pageAssets();

// The root element's attribute that forces the page's scheme: empty for automatic (or no mode),
// else ` data-theme="light"` or ` data-theme="dark"` with its leading blank.
std::string themeAttribute(std::optional<AppearanceMode> mode);

// The complete page: the shell with its content-security policy, pageAssets().styleSheet and
// fragment inside <article id="content">, inserted as it is.
std::string buildPageHTML(std::string_view fragment, std::string_view themeAttribute);

}  // namespace inkwarden
