#include "InkwardenApp/Model/CommandLine.h"

#include "InkwardenApp/Model/DocumentIdentity.h"
#include "InkwardenApp/Model/NavigationState.h"

#include <unistd.h>

#include <system_error>

namespace inkwarden {

std::vector<std::filesystem::path> commandLineDocuments(const std::vector<std::string>& arguments,
                                                        const std::filesystem::path& workingDirectory) {
    std::vector<std::filesystem::path> documents;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        std::filesystem::path path(argument);
        if (path.is_relative()) path = workingDirectory / path;
        path = normalizedDocumentPath(path);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        if (::access(path.c_str(), R_OK) != 0) continue;
        if (!hasMarkdownExtension(path)) continue;
        documents.push_back(path);
    }
    return documents;
}

}  // namespace inkwarden
