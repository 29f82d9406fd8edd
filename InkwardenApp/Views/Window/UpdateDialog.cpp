#include "InkwardenApp/Views/Window/UpdateDialog.h"

#include "InkwardenApp/BuildSettings.h"
#include "InkwardenApp/Platform/HeapCallback.h"

#include <adwaita.h>

namespace inkwarden {

namespace {

constexpr const char* openResponse = "open";
constexpr const char* closeResponse = "close";

}  // namespace

UpdateDialog::UpdateDialog(Updater& updater, Workspace& workspace, std::function<Gtk::Window*()> parentWindow)
    : updater_(updater), workspace_(workspace), parentWindow_(std::move(parentWindow)) {}

UpdateDialog::~UpdateDialog() {
    if (!dialog_) return;
    GtkWidget* dialog = dialog_;
    g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
    gtk_window_destroy(GTK_WINDOW(dialog));
}

std::pair<std::string, std::string> UpdateDialog::texts(const Updater::Result& result) {
    using Kind = Updater::Result::Kind;
    const std::string current(buildSettings::version);
    switch (result.kind) {
        case Kind::managedByPackageManager:
            return {"Updates Come from Your Package Manager",
                    "Inkwarden " + current +
                        " is updated by the package manager or software center that installed it. "
                        "This build does not check for updates itself."};
        case Kind::upToDate: return {"Inkwarden Is Up to Date", "Version " + current + " is the latest release."};
        case Kind::available:
            return {"A New Version Is Available",
                    "Inkwarden " + result.version + " is out; you have version " + current + "."};
        case Kind::failed: return {"Could Not Check for Updates", result.detail};
    }
    return {};
}

void UpdateDialog::check() {
    if (dialog_) {
        gtk_window_present(GTK_WINDOW(dialog_));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    updater_.checkForUpdates([this, alive](const Updater::Result& result) {
        if (alive.lock()) show(result);
    });
}

void UpdateDialog::show(const Updater::Result& result) {
    if (dialog_) return;  // a second check finished while the first answer is still shown
    Gtk::Window* parent = parentWindow_ ? parentWindow_() : nullptr;
    const auto [heading, body] = texts(result);
    dialog_ = adw_message_dialog_new(parent ? parent->gobj() : nullptr, heading.c_str(), body.c_str());
    AdwMessageDialog* dialog = ADW_MESSAGE_DIALOG(dialog_);
    const bool canOpen = result.kind == Updater::Result::Kind::available && !result.url.empty();
    if (canOpen) {
        adw_message_dialog_add_responses(dialog, closeResponse, "_Later", openResponse, "_Open Release Page", nullptr);
        adw_message_dialog_set_response_appearance(dialog, openResponse, ADW_RESPONSE_SUGGESTED);
        adw_message_dialog_set_default_response(dialog, openResponse);
    } else {
        adw_message_dialog_add_responses(dialog, closeResponse, "_OK", nullptr);
        adw_message_dialog_set_default_response(dialog, closeResponse);
    }
    adw_message_dialog_set_close_response(dialog, closeResponse);
    g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
    struct Context {
        Workspace& workspace;
        std::string url;
    };
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
                              const Context& context = HeapCallback<Context>::borrow(data);
                              if (g_strcmp0(response, openResponse) == 0) context.workspace.openURL(context.url);
                          }),
                          HeapCallback<Context>::hand({workspace_, result.url}), HeapCallback<Context>::destroyClosure,
                          GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog_));
}

}  // namespace inkwarden
