#include "InkwardenApp/Views/Desktop/DesktopWorkspace.h"

#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/HeapCallback.h"

#include <gio/gio.h>

namespace inkwarden {

namespace {

const Log& workspaceLog() {
    static const Log log{"Workspace"};
    return log;
}

void launchDefault(const std::string& uri) {
    const AsyncCallback launched = asyncCallback([uri](GObject*, GAsyncResult* result) {
        GLibPtr<GError> error;
        if (!g_app_info_launch_default_for_uri_finish(result, error.out())) {
            workspaceLog().error("No application opened " + uri + ": " + error->message);
        }
    });
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched.function, launched.data);
}

}  // namespace

void DesktopWorkspace::openURL(const std::string& uri) { launchDefault(uri); }

void DesktopWorkspace::revealFile(const std::filesystem::path& file) {
    std::string folderURI = fileURLString(file.parent_path());
    const std::string fileURI = fileURLString(file);
    const char* uris[] = {fileURI.c_str(), nullptr};
    const GLibPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) {
        launchDefault(folderURI);
        return;
    }
    const AsyncCallback shown =
        asyncCallback([folderURI = std::move(folderURI)](GObject* source, GAsyncResult* result) {
            const GLibPtr<GVariant> reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            if (!reply) launchDefault(folderURI);
        });
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, shown.function, shown.data);
}

}  // namespace inkwarden
