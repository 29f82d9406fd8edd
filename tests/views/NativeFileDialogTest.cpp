/*
 * Tests that NativeFileDialog keeps a single chooser open across overlapping requests. openDialogs
 * finds the chooser among GTK's visible toplevels. The test makes two requests, checks that one
 * dialog is shown, sets a file in it and accepts, then checks that only the second request's
 * callback got the path and that the dialog closed.
 */
#include "InkwardenApp/Views/Desktop/NativeFileDialog.h"

#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"
#include "views/GtkmmSetup.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The open dialogs on screen; without a desktop portal GTK shows its own file chooser dialog.
std::vector<GtkWidget*> openDialogs() {
    std::vector<GtkWidget*> dialogs;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // GLibPtr releases the reference that g_list_model_get_item adds, at the end of each pass.
        const GLibPtr<GtkWidget> window(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
        if (GTK_IS_FILE_CHOOSER(window.get()) && gtk_widget_get_visible(window.get())) dialogs.push_back(window.get());
    }
    return dialogs;
}

// A second request while the dialog is open brings the same dialog forward; the file chosen in it
// goes to the latest request only, once.
TEST(NativeFileDialog, ASecondRequestReusesTheDialogAndTheLatestOneGetsTheFile) {
    test::initializeGtkmm();
    test::TemporaryDirectory folder;
    const fs::path document = folder / "chosen.md";
    test::writeFile(document, "# Chosen\n");

    NativeFileDialog dialog;
    std::vector<std::string> received;
    const std::vector<FileFilter> filters = {{"Markdown", {"text/markdown"}, {"md"}}};
    dialog.chooseFile(filters, [&](const fs::path& path) { received.push_back("first " + path.string()); });
    // The chooser appears only as the main loop runs, so the test waits up to 10 s before making
    // the second request.
    ASSERT_TRUE(test::iterateMainLoopUntil([] { return openDialogs().size() == 1; }, 10s));
    dialog.chooseFile(filters, [&](const fs::path& path) { received.push_back("second " + path.string()); });
    // Gives the second request time to open another window, if it would, before the count is
    // checked.
    test::iterateMainLoopFor(100ms);
    ASSERT_EQ(openDialogs().size(), 1u);

    auto* chooser = GTK_FILE_CHOOSER(openDialogs()[0]);
    const GLibPtr<GFile> file(g_file_new_for_path(document.c_str()));
    gtk_file_chooser_set_file(chooser, file.get(), nullptr);
    // Waits until the chooser reports the file back, so that accepting does not answer with no
    // file.
    ASSERT_TRUE(test::iterateMainLoopUntil(
        [&] { return static_cast<bool>(GLibPtr<GFile>(gtk_file_chooser_get_file(chooser))); }, 10s));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    test::iterateMainLoopUntil([&] { return !received.empty(); }, 10s);
    // Keeps the loop running after the first delivery so that a late second delivery shows up in
    // the exact-once check.
    test::iterateMainLoopFor(100ms);
    EXPECT_EQ(received, std::vector<std::string>{"second " + document.string()});
    EXPECT_TRUE(openDialogs().empty());
}

}  // namespace
}  // namespace inkwarden
