#include "InkwardenApp/Views/DesktopWorkspace.h"

#include "InkwardenApp/Model/FileURL.h"

#include <gio/gio.h>

namespace inkwarden {

namespace {

const Log& workspaceLog() {
    static const Log log{"Workspace"};
    return log;
}

void launchDefault(const std::string& uri) {
    auto* pending = new std::string(uri);
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::string> launched(static_cast<std::string*>(data));
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                workspaceLog().error("No application opened " + *launched + ": " + error->message);
                g_error_free(error);
            }
        },
        pending);
}

}  // namespace

void DesktopWorkspace::openURL(const std::string& uri) { launchDefault(uri); }

void DesktopWorkspace::revealFile(const std::filesystem::path& file) {
    struct Request {
        std::string folderURI;
    };
    auto* request = new Request{fileURLString(file.parent_path())};
    const std::string fileURI = fileURLString(file);
    const char* uris[] = {fileURI.c_str(), nullptr};
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        launchDefault(request->folderURI);
        delete request;
        return;
    }
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> done(static_cast<Request*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                g_variant_unref(reply);
                return;
            }
            g_error_free(error);
            launchDefault(done->folderURI);
        },
        request);
    g_object_unref(bus);
}

}  // namespace inkwarden
