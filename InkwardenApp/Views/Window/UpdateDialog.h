#pragma once

#include "InkwardenApp/Model/Navigation/Updater.h"
#include "InkwardenApp/Platform/Workspace.h"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

namespace inkwarden {

// "Check for Updates…": asks the updater and tells the reader the answer in a message dialog,
// with a button to the release page when a newer one is out. One dialog at a time.
class UpdateDialog {
public:
    // parentWindow names the window the dialog belongs to when the answer arrives (null: none).
    UpdateDialog(Updater& updater, Workspace& workspace, std::function<Gtk::Window*()> parentWindow);
    ~UpdateDialog();
    UpdateDialog(const UpdateDialog&) = delete;
    UpdateDialog& operator=(const UpdateDialog&) = delete;

    // Runs a check and shows its answer; while a dialog is on screen, brings it forward instead.
    void check();

    // The dialog's heading and body for result.
    static std::pair<std::string, std::string> texts(const Updater::Result& result);

private:
    void show(const Updater::Result& result);

    Updater& updater_;
    Workspace& workspace_;
    std::function<Gtk::Window*()> parentWindow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    GtkWidget* dialog_ = nullptr;  // the dialog on screen (a weak pointer: GTK's window list owns it)
};

}  // namespace inkwarden
