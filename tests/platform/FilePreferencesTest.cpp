#include "InkwardenApp/Platform/FilePreferences.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using test::LogCapture;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

nlohmann::json readJSON(const std::filesystem::path& path) { return nlohmann::json::parse(readFile(path)); }

TEST(FilePreferences, KeepsValuesAcrossInstancesAndCreatesTheDirectoryOnFirstWrite) {
    TemporaryDirectory home;
    const auto file = home / "config/inkwarden/preferences.json";
    {
        FilePreferences preferences(file);
        EXPECT_EQ(preferences.string("appearance"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "reading must not create anything";
        preferences.setString("appearance", "dark");
        preferences.setString("fileHistory_v3", R"([{"url":"/tmp/a.md"}])");
        preferences.setString("gone", "x");
        preferences.remove("gone");
        preferences.remove("never-set");
        EXPECT_EQ(preferences.string("appearance"), "dark");
        EXPECT_EQ(preferences.string("gone"), std::nullopt);
    }
    FilePreferences reopened(file);
    EXPECT_EQ(reopened.string("appearance"), "dark");
    EXPECT_EQ(reopened.string("fileHistory_v3"), R"([{"url":"/tmp/a.md"}])");
    EXPECT_EQ(readJSON(file), (nlohmann::json{{"appearance", "dark"}, {"fileHistory_v3", R"([{"url":"/tmp/a.md"}])"}}));
}

TEST(FilePreferences, AnUnparsableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    const std::vector<std::string> corruptContents = {
        "{\"appearance\": \"dark\"",   // cut short
        "",                            // empty
        "[\"appearance\", \"dark\"]",  // valid JSON but not an object
        "\"dark\"",
        "{\"appearance\": \"\xff\xfe\"}",  // not UTF-8
    };
    for (const auto& corrupt : corruptContents) {
        SCOPED_TRACE(corrupt);
        TemporaryDirectory home;
        const auto file = home / "preferences.json";
        writeFile(file, corrupt);
        // Earlier kept files are never replaced: the next free name is taken.
        writeFile(home / "preferences.json.corrupt", "first");
        writeFile(home / "preferences.json.corrupt.1", "second");

        FilePreferences preferences(file);
        EXPECT_EQ(preferences.string("appearance"), std::nullopt);
        EXPECT_EQ(readFile(file), corrupt) << "nothing moves until something is written";

        preferences.setString("fileHistory_v3", "[]");
        EXPECT_EQ(readFile(home / "preferences.json.corrupt.2"), corrupt);
        EXPECT_EQ(readFile(home / "preferences.json.corrupt"), "first");
        EXPECT_EQ(readFile(home / "preferences.json.corrupt.1"), "second");
        EXPECT_EQ(readJSON(file), (nlohmann::json{{"fileHistory_v3", "[]"}}));
    }
}

// A value set aside is never lost to a later copy: each distinct value gets a file of its own,
// and the same value kept again at the next start reuses its copy instead of piling up.
TEST(FilePreferences, KeepsAValueAsideBesideTheFileWithoutEverReplacingACopy) {
    TemporaryDirectory home;
    const auto file = home / "preferences.json";
    FilePreferences preferences(file);
    EXPECT_EQ(preferences.keepAside("fileHistory_v3"), std::nullopt);

    writeFile(home / "preferences.json.fileHistory_v3.corrupt", "from someone else");
    preferences.setString("fileHistory_v3", "[{broken");
    const auto first = preferences.keepAside("fileHistory_v3");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (home / "preferences.json.fileHistory_v3.corrupt.1").string());
    EXPECT_EQ(readFile(*first), "[{broken");
    EXPECT_EQ(preferences.keepAside("fileHistory_v3"), first);

    preferences.setString("fileHistory_v3", "[{broken again");
    EXPECT_EQ(preferences.keepAside("fileHistory_v3"), (home / "preferences.json.fileHistory_v3.corrupt.2").string());
    EXPECT_EQ(readFile(home / "preferences.json.fileHistory_v3.corrupt"), "from someone else");
    EXPECT_EQ(readFile(*first), "[{broken");
    EXPECT_EQ(preferences.string("fileHistory_v3"), "[{broken again");
}

TEST(FilePreferences, MergesKeysWrittenByAnotherProcessAndRemovesLeftoverTemporaryFiles) {
    TemporaryDirectory home;
    const auto file = home / "preferences.json";
    writeFile(file, R"({"appearance": "light", "window": 3})");
    // A crash during an earlier write leaves a half-written temporary file behind.
    writeFile(home / "preferences.json.tmp-Ab12Cd", "{\"appear");
    FilePreferences preferences(file);
    EXPECT_EQ(preferences.string("window"), std::nullopt) << "values that are not strings are not reported";

    // Another process changes the file after this one read it.
    writeFile(file, R"({"appearance": "dark", "window": 3, "fileHistory_v3": "[1]"})");
    preferences.setString("fileHistory_v3", "[2]");

    EXPECT_EQ(readJSON(file), (nlohmann::json{{"appearance", "dark"}, {"window", 3}, {"fileHistory_v3", "[2]"}}));
    EXPECT_EQ(preferences.string("appearance"), "dark");
    EXPECT_FALSE(std::filesystem::exists(home / "preferences.json.tmp-Ab12Cd"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
}

TEST(FilePreferences, AFailedWriteIsLoggedAndTheValueLastsForThisRun) {
    TemporaryDirectory home;
    // A plain file where the directory should be: creating the directory fails even for root.
    writeFile(home / "config", "not a directory");
    FilePreferences preferences(home / "config/inkwarden/preferences.json");
    LogCapture log;

    preferences.setString("appearance", "dark");

    EXPECT_EQ(preferences.string("appearance"), "dark");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].category, "Preferences");
    EXPECT_NE(
        lines[0].message.find("Could not save preferences to " + (home / "config/inkwarden/preferences.json").string()),
        std::string::npos)
        << lines[0].message;
    EXPECT_EQ(readFile(home / "config"), "not a directory");
}

TEST(FilePreferences, AFailedWriteNamesTheStepThatFailed) {
    TemporaryDirectory home;
    // A folder that cannot be made (here a link to nowhere in its place; a read-only home does the
    // same) is why the preferences cannot be saved, not that the folder cannot be opened afterwards.
    std::filesystem::create_symlink(home / "nowhere", home / "config");
    FilePreferences preferences(home / "config/inkwarden/preferences.json");
    LogCapture log;
    preferences.setString("appearance", "dark");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("cannot create its directory: File exists"), std::string::npos)
        << log.lines()[0].message;
}

struct AwkwardFile {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string problem;  // what the log says of it
};

void PrintTo(const AwkwardFile& row, std::ostream* out) { *out << row.name; }

class FilePreferencesAwkwardFile : public ::testing::TestWithParam<AwkwardFile> {};

// Whatever stands in the file's place, the program starts on defaults at once, says so once, and
// leaves it as it was: a FIFO would hold the start until a writer came, a link to /dev/zero would
// be read until memory ran out, and replacing what cannot be read would lose it.
TEST_P(FilePreferencesAwkwardFile, IsReportedOnceAndLeftUntouched) {
    TemporaryDirectory home;
    const auto file = home / "preferences.json";
    GetParam().make(file);
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    LogCapture log;

    FilePreferences preferences(file);
    EXPECT_EQ(preferences.string("appearance"), std::nullopt);
    preferences.setString("appearance", "dark");
    preferences.setString("fileHistory_v3", "[]");

    EXPECT_EQ(preferences.string("appearance"), "dark");
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_NE(lines[0].message.find(GetParam().problem), std::string::npos) << lines[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    FilePreferences, FilePreferencesAwkwardFile,
    ::testing::Values(
        AwkwardFile{"FIFO", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        AwkwardFile{"LinkToADevice", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
                    "not a regular file"},
        AwkwardFile{"Directory", [](const auto& file) { std::filesystem::create_directories(file / "inside"); },
                    "not a regular file"},
        AwkwardFile{"Oversized",
                    [](const auto& file) {
                        writeFile(file, "{}");
                        std::filesystem::resize_file(file, FilePreferences::maximumBytes + 1);
                    },
                    "too large"}),
    inkwarden::test::CaseName());

TEST(FilePreferences, WritesThroughASymbolicLink) {
    TemporaryDirectory home;
    writeFile(home / "dotfiles/preferences.json", R"({"appearance": "light"})");
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_symlink(home / "dotfiles/preferences.json", home / "config/preferences.json");

    FilePreferences preferences(home / "config/preferences.json");
    EXPECT_EQ(preferences.string("appearance"), "light");
    preferences.setString("appearance", "dark");

    EXPECT_TRUE(std::filesystem::is_symlink(home / "config/preferences.json"));
    EXPECT_EQ(readJSON(home / "dotfiles/preferences.json"), (nlohmann::json{{"appearance", "dark"}}));
}

TEST(FilePreferences, TwoProcessesWritingAtOnceKeepBothKeysAndNeverTearTheFile) {
    TemporaryDirectory home;
    const auto file = home / "preferences.json";
    constexpr int writes = 40;
    std::vector<pid_t> children;
    for (const std::string key : {"first", "second"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FilePreferences preferences(file);
            for (int i = 1; i <= writes; ++i) preferences.setString(key, std::to_string(i));
            ::_exit(0);
        }
        children.push_back(child);
    }
    // Whatever moment a reader picks, the file is either absent (before the first rename) or whole.
    bool everTorn = false;
    while (!children.empty()) {
        const std::string text = readFile(file);
        if (!text.empty() && nlohmann::json::parse(text, nullptr, false).is_discarded()) everTorn = true;
        std::erase_if(children, [](pid_t child) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) != child) return false;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            return true;
        });
    }
    EXPECT_FALSE(everTorn);
    EXPECT_EQ(readJSON(file), (nlohmann::json{{"first", std::to_string(writes)}, {"second", std::to_string(writes)}}));
}

}  // namespace
}  // namespace inkwarden
