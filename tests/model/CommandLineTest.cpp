#include "InkwardenApp/Model/CommandLine.h"

#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;
using ::testing::ElementsAre;

TEST(CommandLine, KeepsReadableMarkdownFilesInOrderAndSkipsTheRest) {
    TemporaryDirectory directory;
    const fs::path root = fs::canonical(directory.path());
    writeFile(root / "docs" / "a.md", "a");
    writeFile(root / "docs" / "B.MD", "b");
    writeFile(root / "docs" / "notes.txt", "c");
    writeFile(root / "docs" / "page.rst", "d");
    writeFile(root / "docs" / "plain", "e");
    fs::create_directories(root / "folder.md");
    fs::create_symlink(root / "docs" / "a.md", root / "link.markdown");

    const auto documents = commandLineDocuments(
        {"docs/B.MD", "--help", "", "docs/missing.md", "docs/page.rst", "docs/plain", "folder.md",
         (root / "docs" / ".." / "docs" / "notes.txt").string(), "link.markdown", "docs/a.md"},
        root);
    // A link is opened as its target, and judged by the target's name.
    EXPECT_THAT(documents, ElementsAre(root / "docs" / "B.MD", root / "docs" / "notes.txt", root / "docs" / "a.md",
                                       root / "docs" / "a.md"));
}

}  // namespace
}  // namespace inkwarden
