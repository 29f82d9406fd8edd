#include "InkwardenApp/Model/Files/DocumentIdentity.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;

TEST(DocumentIdentity, DotsLinksAndTrailingSlashesNameOneDocument) {
    const test::TemporaryDirectory temporary;
    // Resolved, so that a temporary directory behind a link still compares by its real name.
    const fs::path dir = fs::canonical(temporary.path());
    fs::create_directories(dir / "docs");
    std::ofstream(dir / "docs" / "a.md") << "# A\n";
    fs::create_symlink(dir / "docs", dir / "link");
    fs::create_symlink(dir / "docs" / "a.md", dir / "alias.md");

    const fs::path real = dir / "docs" / "a.md";
    EXPECT_EQ(normalizedDocumentPath(dir / "docs" / "." / ".." / "docs" / "a.md"), real);
    EXPECT_TRUE(isSameDocument(dir / "link" / "a.md", real));
    EXPECT_TRUE(isSameDocument(dir / "alias.md", real));
    EXPECT_FALSE(isSameDocument(dir / "docs" / "b.md", real));
    // A missing file keeps its standardised name, so it can still be compared and shown.
    EXPECT_EQ(normalizedDocumentPath(dir / "link" / "gone.md"), dir / "docs" / "gone.md");
    EXPECT_EQ(standardizedPath(dir / "docs" / ""), dir / "docs");
}

}  // namespace
}  // namespace inkwarden
