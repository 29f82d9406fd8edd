#include "InkwardenApp/Model/Page/ResourceBundle.h"

#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Paths.h"

#include <cstdlib>
#include <system_error>

namespace inkwarden {

std::vector<std::filesystem::path> resourceBundleCandidates(const std::filesystem::path& executable) {
    const auto programDirectory = executable.parent_path();
    return {
        programDirectory.parent_path() / "share" / "inkwarden" / ResourceBundle::name,
        programDirectory / ResourceBundle::name,
    };
}

ResourceBundle locateResourceBundle(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error)) return {candidate};
    }
    // Goes to standard error when the program runs from a terminal, else to the journal.
    Log("ResourceBundle").error("Could not find resource bundle Inkwarden_InkwardenApp");
    std::abort();
}

const ResourceBundle& resourceBundle() {
    static const ResourceBundle bundle = locateResourceBundle(resourceBundleCandidates(executablePath()));
    return bundle;
}

}  // namespace inkwarden
