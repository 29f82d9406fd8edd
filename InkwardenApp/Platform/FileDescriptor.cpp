/*
 * Owns file descriptors that close on destruction or reassignment, writes byte ranges in full, and
 * reads a stored file relative to a directory descriptor under a size cap. readStoredFile opens
 * the file without blocking and rejects anything that is not a regular file or that exceeds
 * maxBytes. It reports each outcome as a Status, with errno where one applies, and problem turns
 * that into text for messages.
 */
#include "InkwardenApp/Platform/FileDescriptor.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace inkwarden {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Closing first keeps a move-assignment from leaking the held descriptor; the self check
        // keeps a self-move from closing the descriptor it keeps.
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() {
    if (fd_ < 0) return 0;
    // fd_ is marked closed before ::close runs, so even a failed close is never retried. The
    // result is errno, or 0 on success.
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            // Interrupted: write the remaining bytes again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

std::string StoredFileRead::problem() const {
    switch (status) {
        case Status::read: return "";
        // A missing file reports ENOENT's text even when the open failed with ENOTDIR.
        case Status::missing: return g_strerror(ENOENT);
        case Status::notRegular: return "is not a regular file";
        case Status::tooLarge: return "is too large";
        case Status::unreadable: return g_strerror(error);
    }
    return "";
}

StoredFileRead readStoredFile(int directory, const std::string& name, std::size_t maxBytes) {
    StoredFileRead result;
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and fd closes
    // itself on every return path.
    const FileDescriptor fd(::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // Sets status and error and returns a copy of result, so each early return is one call.
    auto failure = [&](StoredFileRead::Status status, int error) {
        result.status = status;
        result.error = error;
        return result;
    };
    if (fd.get() < 0) {
        const int error = errno;
        // O_NONBLOCK opens a FIFO at once instead of waiting for a writer; a socket gives ENXIO
        // and a device without its driver ENODEV.
        if (error == ENOENT || error == ENOTDIR) return failure(StoredFileRead::Status::missing, error);
        if (error == ENXIO || error == ENODEV) return failure(StoredFileRead::Status::notRegular, error);
        return failure(StoredFileRead::Status::unreadable, error);
    }
    struct stat attributes {};
    if (::fstat(fd.get(), &attributes) != 0) return failure(StoredFileRead::Status::unreadable, errno);
    // Directories and devices that did open are rejected here, with error 0.
    if (!S_ISREG(attributes.st_mode)) return failure(StoredFileRead::Status::notRegular, 0);
    // Refused before any read: with maxBytes 1000, an st_size of 1001 gives tooLarge.
    if (static_cast<std::size_t>(attributes.st_size) > maxBytes) return failure(StoredFileRead::Status::tooLarge, 0);
    // The size read above caps the read too: a file that grows meanwhile is cut at the cap
    // rather than read without end.
    std::string bytes;
    // The reserve fits a file that does not change; the loop still reads to end of file.
    bytes.reserve(static_cast<std::size_t>(attributes.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        // End of file ends the loop, and an empty file is read successfully with no bytes.
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(StoredFileRead::Status::unreadable, errno);
        }
        // A file that grows past maxBytes while it is read fails as tooLarge rather than being
        // returned cut short.
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
            return failure(StoredFileRead::Status::tooLarge, 0);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    result.status = StoredFileRead::Status::read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace inkwarden
