#pragma once

#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/HeapCallback.h"
#include "support/MainLoop.h"

#include <gio/gio.h>
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkwarden::test {

// Appends bytes to the file at path.
inline void append(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Runs command with /bin/sh in directory while the default main context keeps running, so file
// events are delivered while the command is still saving, as they are in the application. Throws
// when the command cannot start, fails or takes longer than ten seconds.
inline void runShellOnMainLoop(const std::filesystem::path& directory, const std::string& command) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    GPid pid = 0;
    GLibPtr<GError> error;
    if (!g_spawn_async(directory.c_str(), const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                       nullptr, &pid, error.out())) {
        throw std::runtime_error("cannot run " + command + ": " + error->message);
    }
    // Shared with the child watch, which may outlive this call when the command hangs.
    using Status = std::shared_ptr<std::optional<gint>>;
    const Status result = std::make_shared<std::optional<gint>>();
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        [](GPid child, gint waitStatus, gpointer data) {
            *HeapCallback<Status>::borrow(data) = waitStatus;
            g_spawn_close_pid(child);
        },
        HeapCallback<Status>::hand(result), HeapCallback<Status>::destroy);
    if (!iterateMainLoopUntil([&] { return result->has_value(); }, std::chrono::seconds(10))) {
        throw std::runtime_error("still running after 10 s: " + command);
    }
    if (!g_spawn_check_wait_status(**result, nullptr)) throw std::runtime_error("failed: " + command);
}

// One way in which editors and tools save a document named "doc.md" in a directory.
struct SavePattern {
    const char* name;
    // True when the pattern leaves a different file at the path. Tests check it, so that a tool
    // changing its habits cannot quietly turn a replacement into an in-place write.
    bool replacesFile;
    std::function<void(const std::filesystem::path& directory)> save;
};

inline SavePattern shellSave(const char* name, bool replacesFile, std::string command) {
    return {name, replacesFile,
            [command](const std::filesystem::path& directory) { runShellOnMainLoop(directory, command); }};
}

// The save patterns a document watcher has to follow: in place, replaced by rename, recreated,
// and a burst of writes.
inline std::vector<SavePattern> savePatterns() {
    return {
        shellSave("AppendInPlace", false, "printf 'more\\n' >> doc.md"),
        shellSave("TruncateAndWrite", false, "printf '# two\\n' > doc.md"),
        shellSave("MoveTemporaryOverPath", true, "printf '# two\\n' > doc.md.tmp && mv doc.md.tmp doc.md"),
        {"GioReplaceContents", true,
         [](const std::filesystem::path& directory) {
             // g_file_replace writes a hidden temporary file beside the target and renames it over.
             const GLibPtr<GFile> file(g_file_new_for_path((directory / "doc.md").c_str()));
             GLibPtr<GError> error;
             const std::string contents = "# two\n";
             if (!g_file_replace_contents(file.get(), contents.data(), contents.size(), nullptr, FALSE,
                                          G_FILE_CREATE_NONE, nullptr, nullptr, error.out())) {
                 throw std::runtime_error(std::string("g_file_replace_contents: ") + error->message);
             }
         }},
        shellSave("SedInPlace", true, "sed -i 's/one/two/' doc.md"),
        // vim skips its backup for files under /tmp ('backupskip'); with that cleared it saves as it
        // does in a home directory: the original renamed to doc.md~, a new doc.md written, the
        // backup removed.
        shellSave("VimWrite", true, "vim -u NONE -i NONE -N -n -es -c 'set backupskip=' -c 'normal Ax' -c wq doc.md"),
        shellSave("DeleteThenRecreate", false, "rm doc.md && printf '# back\\n' > doc.md"),
        // Each write's events reach the watcher before the next write, as when an editor writes a
        // file in pieces. The writes follow one another at once: spaced by wall-clock waits, a
        // loaded machine could stretch a gap past the debounce interval and split the burst.
        {"BurstOfWrites", false,
         [](const std::filesystem::path& directory) {
             for (int i = 0; i < 5; ++i) {
                 if (i > 0) dispatchPendingEvents();
                 append(directory / "doc.md", "more\n");
             }
         }},
    };
}

}  // namespace inkwarden::test
