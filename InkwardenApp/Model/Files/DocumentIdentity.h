#pragma once

#include <filesystem>

namespace inkwarden {

// A document is named by an absolute file-system path; these functions decide when two names mean
// the same document (the render cache, the navigation state and the timeline all use them).

// path made absolute with "." and ".." components removed lexically; symbolic links untouched.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// standardizedPath, then every symbolic link resolved as far as the path exists; the part that
// does not exist is kept as written.
std::filesystem::path normalizedDocumentPath(const std::filesystem::path& path);

// Whether the paths handed to an operation are normalizedDocumentPath's results already, so that it
// need not read the file system again to normalise each of them.
enum class PathForm { asGiven, normalized };

// True when both paths normalise to the same string.
bool isSameDocument(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace inkwarden
