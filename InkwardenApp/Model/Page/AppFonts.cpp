#include "InkwardenApp/Model/Page/AppFonts.h"

#include "InkwardenApp/Model/Page/ResourceBundle.h"

#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>

namespace inkwarden {

std::vector<std::filesystem::path> registerFonts(const std::filesystem::path& fontsDirectory) {
    std::vector<std::filesystem::path> registered;
    for (std::string_view name : appFontNames) {
        const auto path = fontsDirectory / (std::string(name) + ".ttf");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        // A null configuration means the current one, which GTK's Pango font map also uses.
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            registered.push_back(path);
        }
    }
    return registered;
}

void registerAppFonts() { registerFonts(resourceBundle().resourceBase() / "fonts"); }

}  // namespace inkwarden
