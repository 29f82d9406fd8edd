/*
 * Fake desktop services that do nothing but record each request in public fields, so tests can
 * check what the model asked for. The file dialog differs from the others: it keeps the filters
 * and completion from its latest chooseFile, and choose later calls that completion as if the user
 * had picked a file. So chooseFile must come before choose; calling an empty std::function throws
 * std::bad_function_call.
 */
#pragma once

#include "InkwardenApp/Platform/ActiveWindow.h"
#include "InkwardenApp/Platform/Clipboard.h"
#include "InkwardenApp/Platform/FileDialog.h"
#include "InkwardenApp/Platform/Workspace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden::test {

// Desktop services that record what the model asked of them.

class FakeClipboard final : public Clipboard {
public:
    // Texts are appended in call order, so every copy is kept, not just the last.
    void setText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class FakeWorkspace final : public Workspace {
public:
    void openURL(const std::string& uri) override { openedURLs.push_back(uri); }
    void revealFile(const std::filesystem::path& file) override { revealedFiles.push_back(file); }
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> revealedFiles;
};

class FakeFileDialog final : public FileDialog {
public:
    void chooseFile(std::vector<FileFilter> shownFilters,
                    std::function<void(std::filesystem::path)> shownCompletion) override {
        // shown counts every request, while filters and completion are replaced, so only the
        // latest request's values remain.
        ++shown;
        filters = std::move(shownFilters);
        completion = std::move(shownCompletion);
    }
    // The user picks file: the dialog hands it to the completion it was shown with.
    void choose(const std::filesystem::path& file) { completion(file); }

    int shown = 0;
    std::vector<FileFilter> filters;
    std::function<void(std::filesystem::path)> completion;
};

class FakeActiveWindow final : public ActiveWindow {
public:
    void close() override { ++closes; }
    int closes = 0;
};

}  // namespace inkwarden::test
