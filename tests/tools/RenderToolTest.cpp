#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

class RenderTool : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }

    ToolRun run(const std::string& arguments, const std::string& prefix = "") {
        const std::string command = prefix + std::string(INKWARDEN_BIN_DIR) + "/inkwarden-render " + arguments + " >"
                                    + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, inkwarden::test::readFile(dir_ / "out"),
                inkwarden::test::readFile(dir_ / "err")};
    }

    inkwarden::test::TemporaryDirectory directory_;
    const fs::path& dir_ = directory_.path();
};

TEST_F(RenderTool, RendersAFileDecodedAsTheReaderDoes) {
    const fs::path doc = write("doc.md", "---\ntitle: t\n---\n# Caf\xE9\n");
    const ToolRun result = run(doc.string());
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("<details class=\"front-matter\">")) << result.out;
    EXPECT_TRUE(result.out.ends_with("</details>\n\n<h1 id=\"caf\u00E9\">Caf\u00E9</h1>\n")) << result.out;
    EXPECT_EQ(result.err, "");

    // Without GitHub's additions the front matter is stripped, as the reader did before them.
    const ToolRun plain = run("--commonmark " + doc.string());
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "<h1 id=\"caf\u00E9\">Caf\u00E9</h1>\n");
}

TEST_F(RenderTool, SanitizesRawHTML) {
    const fs::path snippet = write("s.html", "<p onclick=\"x()\">a<script>b</script></p>");
    const ToolRun result = run("--sanitize " + snippet.string());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "<p>a</p>");
}

TEST_F(RenderTool, ReportsErrorsAndUsageWithTheirExitStatus) {
    const ToolRun missing = run((dir_ / "missing.md").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.md"), std::string::npos);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);

    EXPECT_EQ(run(dir_.string()).status, 1);  // a directory is not a document

    for (const std::string arguments : {"", "--bogus x", "a b", "--sanitize", "--page", "--page a b"}) {
        const ToolRun bad = run(arguments);
        EXPECT_EQ(bad.status, 2) << arguments;
        EXPECT_NE(bad.err.find("usage:"), std::string::npos) << arguments;
        EXPECT_EQ(bad.out, "") << arguments;
    }

    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage:"));
    EXPECT_EQ(help.err, "");
}

// The tool must end on anything it is given: a FIFO with no writer, a device that never ends, a
// file above the reader's limit each get one line on standard error and status 1.
TEST_F(RenderTool, ReadsOnlyRegularFilesWithinTheLimit) {
    const fs::path fifo = dir_ / "pipe.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = write("large.md", std::string(10'000'001, 'a'));
    const fs::path atLimit = write("limit.md", std::string(10'000'000, 'a'));
    struct Row {
        fs::path path;
        const char* reason;
    };
    for (const Row& row : {Row{fifo, "not a regular file"}, Row{"/dev/zero", "not a regular file"},
                           Row{large, "larger than the 10000000-byte limit"}}) {
        // timeout(1) turns a tool that hangs into a failure instead of a stuck test run.
        const ToolRun result = run("--sanitize " + row.path.string(), "timeout 20 ");
        EXPECT_EQ(result.status, 1) << row.path;
        EXPECT_EQ(result.err, "inkwarden-render: " + row.path.string() + ": " + row.reason + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(run("--sanitize " + atLimit.string()).status, 0);
}

// The peak resident memory of one run of the tool with arguments, in kilobytes.
long peakKilobytes(std::vector<std::string> arguments) {
    const std::string tool = std::string(INKWARDEN_BIN_DIR) + "/inkwarden-render";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    return usage.ru_maxrss;
}

TEST_F(RenderTool, ReadsASmallFileWithoutTouchingMemoryForTheLimit) {
    // A buffer for the largest document, zeroed before the first byte was read, cost a one-line
    // file 10 MB of memory and 35 ms.
    const fs::path small = write("small.md", "# One line\n");
    const long idle = peakKilobytes({"--help"});
    const long reading = peakKilobytes({small.string()});
    ASSERT_GT(idle, 0);
    ASSERT_GT(reading, 0);
    EXPECT_LT(reading - idle, 4 * 1024) << reading << " KB against " << idle << " KB for --help";
}

}  // namespace
