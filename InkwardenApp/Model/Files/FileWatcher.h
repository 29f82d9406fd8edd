#pragma once

#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Scheduler.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace inkwarden {

// What one inotify event means to the watcher; the raw masks are read in translateWatchEvent only.
enum class WatchEvent {
    written,           // the watched file's content or attributes changed in place
    renamed,           // the watched file was moved away from its path
    deleted,           // the watched file is gone, or its watch ended
    entryChanged,      // the directory entry of the document's name was created, replaced or removed
    directoryChanged,  // the folder holding the document moved or went, so the name must be found again
    overflowed,        // the kernel queue overflowed and events were lost
};

// Which inotify watch an event arrived on.
enum class WatchKind { file, directory, other };

// The meaning of an inotify event (its mask, and the entry name it carries on a directory watch) to
// a watcher of the document called documentName; nothing when the event does not concern it.
std::optional<WatchEvent> translateWatchEvent(std::uint32_t mask, WatchKind kind, std::string_view entryName,
                                              std::string_view documentName);

// Watches one document path and calls onChange once after each burst of changes, 0.1 s after the
// last event. It follows the path, not the file: editors that save by renaming a new file over the
// old one, or by deleting and recreating it, leave the old watch on a dead file, so the watcher
// re-opens the path and retries with a growing delay while nothing is there. Besides the file it
// watches the file's directory for entries of the document's name, which is how a replacement is
// seen at once even when the old file is still held open by someone. Interface thread only.
class FileWatcher {
public:
    static constexpr Duration debounceInterval = std::chrono::milliseconds(100);

    // Delay before the re-open attempt that follows `attempt` failed ones: 0.1, 0.2, 0.4, 0.8,
    // 1.6 s, then 2.0 s for ever.
    static Duration rewatchDelay(long attempt);

    // A watcher of url that reports through onChange, with its timers on scheduler and its
    // descriptor read from the default GLib main context; nothing when url cannot be opened.
    static std::unique_ptr<FileWatcher> create(std::filesystem::path url, std::function<void()> onChange,
                                               Scheduler& scheduler = Scheduler::main());

    // Cancels the pending notification and re-open attempt and closes the descriptor; no callback
    // runs afterwards.
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // The watched path, fixed at creation.
    const std::filesystem::path& url() const { return url_; }

private:
    // One file attached to the inotify instance: its watch descriptor and the file it is on.
    struct WatchedFile {
        int wd;
        dev_t device;
        ino_t inode;
    };

    FileWatcher(std::filesystem::path url, std::function<void()> onChange, Scheduler& scheduler, int inotifyFd);

    std::optional<WatchedFile> openForEvents() const;
    void startWatching(WatchedFile file);
    void cancelSource();
    void watchDirectory();
    bool pathStillNamesWatchedFile() const;
    void readEvents();
    void handle(WatchEvent event);
    void scheduleChange();
    void rewatch();
    bool reopen();

    std::filesystem::path url_;
    std::function<void()> onChange_;
    Scheduler& scheduler_;
    Log log_{"FileWatcher"};

    FileDescriptor inotifyFd_;
    unsigned channelSource_ = 0;         // GLib source reading inotifyFd_
    std::optional<WatchedFile> source_;  // absent between a rename or delete and a successful re-open
    int directoryWatch_ = -1;
    ScheduledTask debounceWork_;
    ScheduledTask rewatchWork_;
    long rewatchRetryAttempt_ = 0;
};

}  // namespace inkwarden
