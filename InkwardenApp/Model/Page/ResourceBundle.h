#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace inkwarden {

// The directory of the page's resources: "styles/inkwarden.css", "js/highlight.min.js" and the
// three fonts in "fonts/".
struct ResourceBundle {
    static constexpr std::string_view name = "Inkwarden_InkwardenApp.bundle";

    std::filesystem::path root;

    // The directory the resources' relative paths start from; on Linux the bundle has no separate
    // resources directory, so this is its root.
    const std::filesystem::path& resourceBase() const { return root; }

    bool operator==(const ResourceBundle&) const = default;
};

// Where the bundle of the program at executable may lie, in lookup order: the installed location
// <prefix>/share/inkwarden/ (prefix being the parent of the program's directory), then beside the
// program, where the build puts it.
std::vector<std::filesystem::path> resourceBundleCandidates(const std::filesystem::path& executable);

// The first candidate that is a directory. When there is none, stops the process with "Could not
// find resource bundle Inkwarden_InkwardenApp": nothing can be shown without it.
ResourceBundle locateResourceBundle(const std::vector<std::filesystem::path>& candidates);

// The running program's bundle, looked up on the first call (thread-safe) and the same ever after.
const ResourceBundle& resourceBundle();

}  // namespace inkwarden
