#pragma once

#include "InkwardenApp/Platform/FileDialog.h"

#include <gtkmm/filechoosernative.h>

#include <memory>

namespace inkwarden {

// The desktop's open dialog (the portal's where there is one), for the application's active
// window but not modal to it. One dialog at a time: asking again while one is open brings that
// one forward.
class NativeFileDialog final : public FileDialog {
public:
    void chooseFile(std::vector<FileFilter> filters, std::function<void(std::filesystem::path)> completion) override;

private:
    Glib::RefPtr<Gtk::FileChooserNative> dialog_;
};

}  // namespace inkwarden
