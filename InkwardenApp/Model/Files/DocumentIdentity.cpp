#include "InkwardenApp/Model/Files/DocumentIdentity.h"

#include <system_error>

namespace inkwarden {

namespace fs = std::filesystem;

fs::path standardizedPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path normal = absolute.lexically_normal();
    // "/a/b/" and "/a/b" name the same file.
    if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
    return normal;
}

fs::path normalizedDocumentPath(const fs::path& path) {
    const fs::path standard = standardizedPath(path);
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(standard, error);
    return error ? standard : resolved;
}

bool isSameDocument(const fs::path& a, const fs::path& b) {
    return normalizedDocumentPath(a).native() == normalizedDocumentPath(b).native();
}

}  // namespace inkwarden
