#include "InkwardenApp/Model/Navigation/CommandLine.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using test::TemporaryDirectory;
using test::writeFile;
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

    const auto documents =
        commandLineDocuments({"docs/B.MD", "--help", "", "docs/missing.md", "docs/page.rst", "docs/plain", "folder.md",
                              (root / "docs" / ".." / "docs" / "notes.txt").string(), "link.markdown", "docs/a.md"},
                             root);
    // A link is opened as its target, and judged by the target's name.
    EXPECT_THAT(documents, ElementsAre(root / "docs" / "B.MD", root / "docs" / "notes.txt", root / "docs" / "a.md",
                                       root / "docs" / "a.md"));
}

using Kind = CommandLineRequest::Kind;

struct ParseRow {
    std::string name;
    std::vector<std::string> arguments;
    CommandLineRequest expected;
};

void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }

class CommandLineParse : public ::testing::TestWithParam<ParseRow> {};

TEST_P(CommandLineParse, SortsArguments) { EXPECT_EQ(parseCommandLine(GetParam().arguments), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineParse,
    ::testing::Values(
        ParseRow{"NoArguments", {}, {}}, ParseRow{"PathsInOrder", {"b.md", "a.md"}, {Kind::open, {"b.md", "a.md"}, {}}},
        ParseRow{"HelpWinsOverPaths", {"a.md", "--help"}, {Kind::help, {"a.md"}, {}}},
        ParseRow{"ShortHelp", {"-h"}, {Kind::help, {}, {}}},
        ParseRow{"FirstOfHelpAndVersionDecides", {"--version", "--help"}, {Kind::version, {}, {}}},
        ParseRow{"UnknownOptionsSkipped", {"--bogus", "a.md", "-x"}, {Kind::open, {"a.md"}, {"--bogus", "-x"}}},
        ParseRow{"AfterDoubleDashEverythingIsAPath", {"--", "--help", "-x.md"}, {Kind::open, {"--help", "-x.md"}, {}}},
        ParseRow{"LoneDashIsAPath", {"-"}, {Kind::open, {"-"}, {}}},
        ParseRow{"BusActivation", {"--gapplication-service"}, {Kind::service, {}, {}}}),
    inkwarden::test::CaseName());

TEST(CommandLine, SaysWhyAnArgumentCannotBeOpened) {
    TemporaryDirectory directory;
    const fs::path root = fs::canonical(directory.path());
    writeFile(root / "notes.MD", "n");
    writeFile(root / "page.rst", "p");
    writeFile(root / "locked.md", "l");
    fs::permissions(root / "locked.md", fs::perms::none);
    fs::create_directories(root / "folder.md");
    EXPECT_EQ(commandLineProblem("notes.MD", root), "");
    EXPECT_EQ(commandLineProblem("missing.md", root), "No such file");
    EXPECT_EQ(commandLineProblem("page.rst", root), "Not a Markdown file");
    EXPECT_EQ(commandLineProblem("folder.md", root), "Is a directory");
    EXPECT_EQ(commandLineProblem("https://example.org/a.md", root), "Not a local file");
    // Only file: makes an argument an address: a colon in a file's name is just a character.
    writeFile(root / "meeting:notes.md", "m");
    EXPECT_EQ(commandLineProblem("meeting:notes.md", root), "");
    EXPECT_EQ(commandLineDocuments({"meeting:notes.md"}, root).at(0), root / "meeting:notes.md");
    // A launcher's file: URI, with an escaped space.
    writeFile(root / "with space.md", "s");
    EXPECT_EQ(commandLineProblem("file://" + (root / "with%20space.md").string(), root), "");
    EXPECT_EQ(commandLineDocuments({"file://" + (root / "with%20space.md").string()}, root).at(0),
              root / "with space.md");
    if (::geteuid() != 0) {
        EXPECT_EQ(commandLineProblem("locked.md", root), "Permission denied");
    }
}

TEST(CommandLine, SkippedNamesCannotSteerTheTerminal) {
    TemporaryDirectory directory;
    const fs::path root = fs::canonical(directory.path());
    writeFile(root / "a.md", "a");
    std::ostringstream errors;
    const auto forwarded = forwardedArguments(
        parseCommandLine({"nope\x1b]0;PWNED\a\x1b[2J.md", "--x\x1b[2J", "a.md", "\xff\xfe.md"}), root, errors);
    EXPECT_THAT(forwarded, ElementsAre((root / "a.md").string()));
    EXPECT_EQ(errors.str(),
              "inkwarden: --x\\x1B[2J: Unknown option, skipped\n"
              "inkwarden: nope\\x1B]0;PWNED\\x07\\x1B[2J.md: No such file\n"
              "inkwarden: \xef\xbf\xbd\xef\xbf\xbd.md: No such file\n");
}

TEST(CommandLine, VersionAndUsage) {
    EXPECT_EQ(commandLineVersion().rfind("Inkwarden ", 0), 0u);
    EXPECT_EQ(commandLineVersion().back(), '\n');
    EXPECT_NE(commandLineUsage().find("--version"), std::string::npos);
}

}  // namespace
}  // namespace inkwarden
