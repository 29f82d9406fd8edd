#pragma once

#include "InkwardenApp/Platform/FileDialog.h"

#include <gtkmm/filechoosernative.h>

#include <memory>

namespace inkwarden {

// The desktop's open dialog (the portal's where there is one), for the application's active
// window but not modal to it. One dialog at a time: asking again while one is open brings that
// one forward, and the chosen file goes to the latest request only (the earlier completions are
// dropped unrun, as if cancelled), since the reader acted last where that request came from.
class NativeFileDialog final : public FileDialog {
public:
    void chooseFile(std::vector<FileFilter> filters, std::function<void(std::filesystem::path)> completion) override;

private:
    Glib::RefPtr<Gtk::FileChooserNative> dialog_;
    std::function<void(std::filesystem::path)> completion_;
};

}  // namespace inkwarden
