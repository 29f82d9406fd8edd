#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden {

// One entry of the dialog's file-type menu: a file shows when it has any of the MIME types or
// any of the file-name extensions.
struct FileFilter {
    std::string name;
    std::vector<std::string> mimeTypes;  // "text/markdown"
    std::vector<std::string> suffixes;   // extensions without the dot, matched ignoring case: "md"

    bool operator==(const FileFilter&) const = default;
};

// The desktop's file-open dialog. Interface-thread only.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // Shows a non-modal dialog for choosing one existing file (no folders) that matches one of
    // filters, the first filter selected; returns at once. completion runs later on the interface
    // thread with the chosen absolute path, and never runs when the user cancels.
    virtual void chooseFile(std::vector<FileFilter> filters, std::function<void(std::filesystem::path)> completion) = 0;
};

}  // namespace inkwarden
