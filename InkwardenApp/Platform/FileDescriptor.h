#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace inkwarden {

// An open POSIX file descriptor that closes itself.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Takes over other's descriptor, closing the one held before.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    // The descriptor, or -1 when none is open.
    int get() const { return fd_; }
    // Closes now; returns 0, or the errno that close(2) reported (a late write error shows here).
    int close();

private:
    int fd_;
};

// Writes all of bytes to fd, resuming after short writes and interruptions; false (with errno set)
// when a write fails.
bool writeAll(int fd, std::string_view bytes);

// What reading a file that the program keeps for itself (preferences, the timeline) found.
struct StoredFileRead {
    enum class Status { read, missing, notRegular, tooLarge, unreadable };
    Status status = Status::missing;
    std::string bytes;  // the whole file, when read
    int error = 0;      // the errno of the step that failed, when unreadable

    // Why nothing was read, for a log line: "is not a regular file", "is too large", or the
    // error's text; empty when the file was read.
    std::string problem() const;
};

// The whole of the file `name` in the directory `directory` (a descriptor, or AT_FDCWD), when it
// is a regular file of at most maxBytes. Whatever else stands there is never read: the file is
// opened without blocking and examined through the descriptor, so a FIFO cannot hold the caller
// waiting for a writer and a device such as /dev/zero cannot feed it without end.
StoredFileRead readStoredFile(int directory, const std::string& name, std::size_t maxBytes);

}  // namespace inkwarden
