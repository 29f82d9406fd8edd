#pragma once

#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Workspace.h"

namespace inkwarden {

// The desktop's handlers: the default application for a URI's scheme, and the file manager's
// org.freedesktop.FileManager1 interface on the session bus for showing a file, with the folder
// opened instead where no file manager answers. Failures go to the log only.
class DesktopWorkspace final : public Workspace {
public:
    void openURL(const std::string& uri) override;
    void revealFile(const std::filesystem::path& file) override;
};

}  // namespace inkwarden
