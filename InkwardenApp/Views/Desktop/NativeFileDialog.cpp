#include "InkwardenApp/Views/Desktop/NativeFileDialog.h"

#include <giomm/file.h>
#include <gtkmm/application.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/window.h>

#include <optional>
#include <utility>

namespace inkwarden {

void NativeFileDialog::chooseFile(std::vector<FileFilter> filters,
                                  std::function<void(std::filesystem::path)> completion) {
    completion_ = std::move(completion);
    if (dialog_) {
        dialog_->show();
        return;
    }
    Gtk::Window* parent = nullptr;
    if (auto application = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default())) {
        parent = application->get_active_window();
    }
    dialog_ = Gtk::FileChooserNative::create("Open", Gtk::FileChooser::Action::OPEN, "_Open", "_Cancel");
    if (parent) dialog_->set_transient_for(*parent);
    dialog_->set_modal(false);
    dialog_->set_select_multiple(false);
    for (const FileFilter& filter : filters) {
        auto gtkFilter = Gtk::FileFilter::create();
        gtkFilter->set_name(filter.name);
        for (const std::string& type : filter.mimeTypes) gtkFilter->add_mime_type(type);
        for (const std::string& suffix : filter.suffixes) gtkFilter->add_suffix(suffix);
        dialog_->add_filter(gtkFilter);
    }
    dialog_->signal_response().connect([this](int response) {
        std::optional<std::filesystem::path> chosen;
        if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
            if (auto file = dialog_->get_file(); file && !file->get_path().empty()) chosen = file->get_path();
        }
        // Released before the completion runs, which may well ask for another dialog.
        Glib::RefPtr<Gtk::FileChooserNative> finished = std::move(dialog_);
        auto latest = std::exchange(completion_, nullptr);
        if (chosen && latest) latest(*chosen);
    });
    dialog_->show();
}

}  // namespace inkwarden
