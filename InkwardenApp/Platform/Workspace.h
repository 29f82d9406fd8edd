#pragma once

#include <filesystem>
#include <string>

namespace inkwarden {

// The desktop's handlers for things the application does not show itself. Interface-thread only;
// both calls return at once and report nothing (a missing handler only shows up in the log).
class Workspace {
public:
    virtual ~Workspace() = default;

    // Hands uri to the user's default application for its scheme (browser, mail program).
    virtual void openURL(const std::string& uri) = 0;
    // Shows file selected in the user's file manager, or at least opens the folder that holds it.
    virtual void revealFile(const std::filesystem::path& file) = 0;
};

}  // namespace inkwarden
