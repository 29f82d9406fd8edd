#include "InkwardenApp/Model/Files/FileWatcher.h"

#include "InkwardenApp/Platform/DecimalText.h"
#include "InkwardenApp/Platform/FileDescriptor.h"

#include <glib-unix.h>
#include <glib.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace inkwarden {

namespace {

using namespace std::chrono_literals;

// Close-write marks the end of an in-place save, so the debounce counts from the writer's last act;
// attribute changes cover saves that only touch the file, and a deleted file's link count.
constexpr std::uint32_t fileMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
// Only entries appearing, disappearing or being renamed over: content events of the folder's
// other files are never queued.
constexpr std::uint32_t directoryMask =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

std::optional<WatchEvent> translateWatchEvent(std::uint32_t mask, WatchKind kind, std::string_view entryName,
                                              std::string_view documentName) {
    if (mask & IN_Q_OVERFLOW) return WatchEvent::overflowed;
    switch (kind) {
        case WatchKind::file:
            // IN_IGNORED alone means the kernel dropped the watch (file evicted, file system unmounted).
            if (mask & (IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED)) return WatchEvent::deleted;
            if (mask & IN_MOVE_SELF) return WatchEvent::renamed;
            if (mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) return WatchEvent::written;
            return std::nullopt;
        case WatchKind::directory:
            if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) return WatchEvent::directoryChanged;
            if ((mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) && entryName == documentName) {
                return WatchEvent::entryChanged;
            }
            return std::nullopt;
        case WatchKind::other:
            // Late events of a watch already given up, such as the IN_IGNORED that removing it queues.
            return std::nullopt;
    }
    return std::nullopt;
}

Duration FileWatcher::rewatchDelay(long attempt) {
    const long exponent = std::min(std::max(attempt, 0L), 6L);
    return std::min<Duration>(100ms * (1L << exponent), 2s);
}

std::unique_ptr<FileWatcher> FileWatcher::create(std::filesystem::path url, std::function<void()> onChange,
                                                 Scheduler& scheduler) {
    const int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) return nullptr;
    std::unique_ptr<FileWatcher> watcher(new FileWatcher(std::move(url), std::move(onChange), scheduler, inotifyFd));
    const auto file = watcher->openForEvents();
    if (!file) return nullptr;
    const GUnixFDSourceFunc onReadable = [](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<FileWatcher*>(self)->readEvents();
        return G_SOURCE_CONTINUE;
    };
    watcher->channelSource_ =
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, inotifyFd, G_IO_IN, onReadable, watcher.get(), nullptr);
    watcher->startWatching(*file);
    return watcher;
}

FileWatcher::FileWatcher(std::filesystem::path url, std::function<void()> onChange, Scheduler& scheduler, int inotifyFd)
    : url_(std::move(url)), onChange_(std::move(onChange)), scheduler_(scheduler), inotifyFd_(inotifyFd) {}

FileWatcher::~FileWatcher() {
    debounceWork_.cancel();
    rewatchWork_.cancel();
    if (channelSource_ != 0) g_source_remove(channelSource_);
    // inotifyFd_ closes after this, which drops every watch the instance holds.
}

std::optional<FileWatcher::WatchedFile> FileWatcher::openForEvents() const {
    // O_PATH resolves the name without opening the content or needing read permission. Attaching
    // the watch through /proc/self/fd puts it on exactly the file that fstat describes, even when
    // an editor renames another file over the name in between.
    const FileDescriptor fd(open(url_.c_str(), O_PATH | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || fstat(fd.get(), &status) != 0) return std::nullopt;
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
    int wd = inotify_add_watch(inotifyFd_.get(), procPath.c_str(), fileMask);
    if (wd < 0 && errno == ENOENT) wd = inotify_add_watch(inotifyFd_.get(), url_.c_str(), fileMask);  // no /proc
    if (wd < 0) return std::nullopt;
    return WatchedFile{wd, status.st_dev, status.st_ino};
}

void FileWatcher::startWatching(WatchedFile file) {
    log_.debug("Watching " + url_.string());
    rewatchWork_.cancel();
    rewatchRetryAttempt_ = 0;
    source_ = file;
    watchDirectory();
}

void FileWatcher::cancelSource() {
    if (!source_) return;
    // Fails harmlessly when the kernel already dropped the watch of a deleted file.
    inotify_rm_watch(inotifyFd_.get(), source_->wd);
    source_.reset();
}

void FileWatcher::watchDirectory() {
    std::filesystem::path directory = url_.parent_path();
    if (directory.empty()) directory = ".";
    // Adding a watch to a folder already watched returns the same descriptor.
    const int wd = inotify_add_watch(inotifyFd_.get(), directory.c_str(), directoryMask);
    if (directoryWatch_ >= 0 && directoryWatch_ != wd) inotify_rm_watch(inotifyFd_.get(), directoryWatch_);
    directoryWatch_ = wd < 0 ? -1 : wd;
}

bool FileWatcher::pathStillNamesWatchedFile() const {
    struct stat status {};
    return source_ && stat(url_.c_str(), &status) == 0 && status.st_dev == source_->device
           && status.st_ino == source_->inode;
}

void FileWatcher::readEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    const std::string documentName = url_.filename().string();
    for (;;) {
        const ssize_t length = read(inotifyFd_.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return;
        for (const char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            // Decided per event: handling one event may replace the watches the next ones arrive on.
            WatchKind kind = WatchKind::other;
            if (source_ && event->wd == source_->wd) {
                kind = WatchKind::file;
            } else if (event->wd == directoryWatch_) {
                kind = WatchKind::directory;
            }
            const std::string_view entryName = event->len > 0 ? std::string_view(event->name) : std::string_view();
            if (const auto meaning = translateWatchEvent(event->mask, kind, entryName, documentName)) handle(*meaning);
        }
    }
}

void FileWatcher::handle(WatchEvent event) {
    switch (event) {
        case WatchEvent::written: break;
        case WatchEvent::renamed:
        case WatchEvent::deleted:
            cancelSource();
            rewatch();
            break;
        case WatchEvent::directoryChanged:
            if (directoryWatch_ >= 0) inotify_rm_watch(inotifyFd_.get(), directoryWatch_);
            directoryWatch_ = -1;
            [[fallthrough]];
        case WatchEvent::entryChanged:
        case WatchEvent::overflowed:
            if (source_) {
                // A file renamed over the name, or the name removed while someone still holds the
                // old file open: the old watch would stay silent, so follow the path now.
                if (!pathStillNamesWatchedFile()) {
                    cancelSource();
                    rewatch();
                }
            } else {
                // The name is back: re-open now rather than at the next step of the back-off, which
                // keeps running when the entry is not (yet) openable.
                reopen();
            }
            break;
    }
    scheduleChange();
}

void FileWatcher::scheduleChange() {
    debounceWork_ = scheduler_.after(debounceInterval, [this] {
        // A copy, because the owner may drop the watcher from inside its callback.
        const auto callback = onChange_;
        callback();
    });
}

void FileWatcher::rewatch() {
    if (reopen()) return;
    const long attempt = rewatchRetryAttempt_;
    const Duration delay = rewatchDelay(attempt);
    rewatchRetryAttempt_ = attempt + 1;
    log_.debug("Rewatch retry " + std::to_string(rewatchRetryAttempt_) + " in "
               + decimalText(std::chrono::duration<double>(delay).count(), 6) + "s for " + url_.string());
    rewatchWork_ = scheduler_.after(delay, [this] { rewatch(); });
}

bool FileWatcher::reopen() {
    const auto file = openForEvents();
    if (!file) return false;
    log_.debug("Rewatch succeeded " + url_.string());
    startWatching(*file);
    scheduleChange();
    return true;
}

}  // namespace inkwarden
