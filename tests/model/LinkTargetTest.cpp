#include "InkwardenApp/Model/Page/LinkTarget.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using Kind = LinkTarget::Kind;

void touch(const fs::path& path, std::string_view text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A repository with a documentation set, and a folder outside any repository:
//   repo/.git/  repo/README.md  repo/setup.md
//   repo/docs/guide.md  repo/docs/my notes.md  repo/docs/api/index.md  repo/docs/empty/
//   repo/docs/shot.png  repo/docs/manual.pdf  repo/docs/run.sh (executable)  repo/docs/setup.sh (not)
//   repo/docs/tool.desktop  repo/docs/notes.txt
//   repo/docs/data.bin  repo/docs/linked -> repo/docs/api
//   loose/page.md  loose/other.md
class LinkTargetTest : public ::testing::Test {
protected:
    LinkTargetTest() {
        fs::create_directories(dir / "repo/.git");
        for (const char* file :
             {"repo/README.md", "repo/setup.md", "repo/docs/guide.md", "repo/docs/my notes.md",
              "repo/docs/api/index.md", "repo/docs/shot.png", "repo/docs/manual.pdf", "repo/docs/tool.desktop",
              "repo/docs/data.bin", "loose/page.md", "loose/other.md", "repo/docs/notes.txt", "repo/docs/setup.sh"}) {
            touch(dir / file);
        }
        touch(dir / "repo/docs/run.sh", "#!/bin/sh\necho hi\n");
        fs::permissions(dir / "repo/docs/run.sh", fs::perms::owner_all);
        fs::create_directories(dir / "repo/docs/empty");
        fs::create_directory_symlink(dir / "repo/docs/api", dir / "repo/docs/linked");
    }

    test::TemporaryDirectory dir;
};

struct LinkCase {
    const char* name;
    const char* document;  // relative to the fixture
    const char* href;
    Kind kind;
    const char* path;  // relative to the fixture, "" for none
    const char* fragment = "";
};

void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }

class LinkResolutionTest : public LinkTargetTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkResolutionTest, ResolvesAsDocumentationSitesDo) {
    const LinkCase& row = GetParam();
    const LinkTarget target = resolveLink(row.href, dir / row.document);
    EXPECT_EQ(target.kind, row.kind);
    EXPECT_EQ(target.path, *row.path ? dir / row.path : fs::path());
    EXPECT_EQ(target.fragment, row.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    LinkTarget, LinkResolutionTest,
    ::testing::Values(
        LinkCase{"Relative", "repo/README.md", "docs/guide.md", Kind::document, "repo/docs/guide.md"},
        LinkCase{"UpOneFolder", "repo/docs/guide.md", "../setup.md", Kind::document, "repo/setup.md"},
        LinkCase{"Extensionless", "repo/docs/guide.md", "../setup", Kind::document, "repo/setup.md"},
        LinkCase{"FolderReadme", "repo/docs/guide.md", "..", Kind::document, "repo/README.md"},
        LinkCase{"FolderIndex", "repo/docs/guide.md", "api/", Kind::document, "repo/docs/api/index.md"},
        LinkCase{"FolderWithoutEither", "repo/docs/guide.md", "empty", Kind::showInFolder, "repo/docs/empty"},
        LinkCase{"SymlinkedFolder", "repo/docs/guide.md", "linked/index.md", Kind::document,
                 "repo/docs/linked/index.md"},
        LinkCase{"RootOfTheRepository", "repo/docs/guide.md", "/setup.md", Kind::document, "repo/setup.md"},
        LinkCase{"EscapedSpace", "repo/docs/guide.md", "my%20notes.md", Kind::document, "repo/docs/my notes.md"},
        LinkCase{"WithFragment", "repo/README.md", "docs/guide.md#install-it", Kind::document, "repo/docs/guide.md",
                 "install-it"},
        LinkCase{"EscapedFragment", "repo/README.md", "setup.md#%C3%BCber", Kind::document, "repo/setup.md",
                 "\u00fcber"},
        LinkCase{"QueryDropped", "repo/README.md", "setup.md?plain=1", Kind::document, "repo/setup.md"},
        LinkCase{"FragmentOnly", "repo/README.md", "#usage", Kind::place, "", "usage"},
        LinkCase{"PlainTextIsADocumentHere", "repo/docs/guide.md", "notes.txt", Kind::document, "repo/docs/notes.txt"},
        LinkCase{"MissingFile", "repo/docs/guide.md", "setup.md", Kind::missing, "repo/docs/setup.md"},
        LinkCase{"MissingWithFragment", "repo/docs/guide.md", "gone.md#x", Kind::missing, "repo/docs/gone.md"},
        LinkCase{"MalformedEscape", "repo/README.md", "bad%zz.md", Kind::nowhere, ""},
        LinkCase{"EscapedNul", "repo/README.md", "a%00.md", Kind::nowhere, ""},
        LinkCase{"Empty", "repo/README.md", "", Kind::nowhere, ""},
        LinkCase{"Javascript", "repo/README.md", "javascript:alert(1)", Kind::nowhere, ""},
        LinkCase{"Data", "repo/README.md", "data:text/html,<script>x</script>", Kind::nowhere, ""}),
    test::CaseName());

// Outside a repository a leading "/" starts at the document's own folder. The test runner's
// temporary folder lies inside the checkout, so this fixture is made in /tmp.
TEST(LinkRootTest, WithoutARepositoryTheRootIsTheDocumentsFolder) {
    std::string pattern = "/tmp/inkwarden-link-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no folder of our own in /tmp";
    const fs::path loose = pattern;
    touch(loose / "page.md");
    touch(loose / "other.md");
    const bool inRepository = linkRoot(loose / "page.md") != loose;
    const LinkTarget target = resolveLink("/other.md", loose / "page.md");
    std::error_code error;
    fs::remove_all(loose, error);
    if (inRepository) GTEST_SKIP() << "/tmp lies inside a repository here";
    EXPECT_EQ(target, (LinkTarget{Kind::document, loose / "other.md", "", ""}));
}

TEST_F(LinkTargetTest, AbsoluteFileAddressesAndWebAddresses) {
    const LinkTarget file = resolveLink("file://" + (dir / "repo/setup.md").native() + "#top", dir / "loose/page.md");
    EXPECT_EQ(file, (LinkTarget{Kind::document, dir / "repo/setup.md", "top", ""}));
    EXPECT_EQ(resolveLink("https://example.com/a.md", dir / "loose/page.md"),
              (LinkTarget{Kind::external, {}, "", "https://example.com/a.md"}));
    EXPECT_EQ(resolveLink("mailto:reader@example.com?attach=/etc/passwd", dir / "loose/page.md"),
              (LinkTarget{Kind::external, {}, "", "mailto:reader@example.com"}));
    EXPECT_EQ(resolveLink("ftp://example.com/", dir / "loose/page.md").kind, Kind::nowhere);
}

struct LaunchCase {
    const char* name;
    const char* file;
    Kind kind;
};

void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.name; }

class LaunchRuleTest : public LinkTargetTest, public ::testing::WithParamInterface<LaunchCase> {};

// Nothing that could run leaves the reader for an application: it is only shown in its folder.
TEST_P(LaunchRuleTest, OnlyPicturesDocumentsAndTextOpenInTheirApplication) {
    EXPECT_EQ(resolveLink(GetParam().file, dir / "repo/docs/guide.md").kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(LinkTarget, LaunchRuleTest,
                         ::testing::Values(LaunchCase{"Picture", "shot.png", Kind::openInApp},
                                           LaunchCase{"PDF", "manual.pdf", Kind::openInApp},
                                           LaunchCase{"ExecutableScript", "run.sh", Kind::showInFolder},
                                           LaunchCase{"ScriptNotMarkedExecutable", "setup.sh", Kind::showInFolder},
                                           LaunchCase{"DesktopEntry", "tool.desktop", Kind::showInFolder},
                                           LaunchCase{"UnknownData", "data.bin", Kind::showInFolder},
                                           LaunchCase{"Folder", "api/../empty", Kind::showInFolder}),
                         test::CaseName());

}  // namespace
}  // namespace inkwarden
