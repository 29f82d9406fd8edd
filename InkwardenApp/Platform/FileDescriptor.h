#pragma once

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

}  // namespace inkwarden
