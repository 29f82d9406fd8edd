#include "InkwardenApp/Views/Window/InterfaceStyle.h"

#include "InkwardenApp/Platform/GLibPtr.h"
#include "views/GtkmmSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

void collectError(GtkCssProvider*, GtkCssSection* section, const GError* error, gpointer messages) {
    const GLibPtr<char> where(gtk_css_section_to_string(section));
    static_cast<std::vector<std::string>*>(messages)->push_back(std::string(where.get()) + ": " + error->message);
}

// GTK drops a rule it cannot read with a warning on the terminal and styles on without it, so a
// typo in a sheet, or a sheet missing from the program, would only show as a widget that lost its
// look.
TEST(InterfaceStyleTest, EverySheetIsInTheProgramAndReadsWithoutAnError) {
    test::initializeGtkmm();
    for (const char* sheet : interfaceStyleSheets) {
        gsize size = 0;
        ASSERT_TRUE(g_resources_get_info(sheet, G_RESOURCE_LOOKUP_FLAGS_NONE, &size, nullptr, nullptr)) << sheet;
        EXPECT_GT(size, 0u) << sheet;

        std::vector<std::string> errors;
        const GLibPtr<GtkCssProvider> provider(gtk_css_provider_new());
        g_signal_connect(provider.get(), "parsing-error", G_CALLBACK(collectError), &errors);
        gtk_css_provider_load_from_resource(provider.get(), sheet);
        EXPECT_EQ(errors, std::vector<std::string>{}) << sheet;
    }
}

}  // namespace
}  // namespace inkwarden
