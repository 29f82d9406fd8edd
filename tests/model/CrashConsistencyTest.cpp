// What the reader stores survives being killed at any instant, a full disk and a read-only folder.
// Writers run in forked children that are killed with SIGKILL at random points (a fixed seed, so a
// failure can be replayed); the disk conditions are made in a private mount namespace.

#include "InkwardenApp/Model/Diagnostics/PerformanceMetrics.h"
#include "InkwardenApp/Model/Files/FileHistory.h"
#include "InkwardenApp/Platform/FilePreferences.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenApp/Platform/WallClock.h"
#include "support/CaseName.h"

#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TemporaryDirectory;

constexpr int kills = 200;

// Starts body in a forked child that reports on the write end of a pipe; returns the child's id
// and the read end. The child ends with _exit, never returning into the test.
std::pair<pid_t, int> forkReporting(const std::function<void(int report)>& body) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ends[0]);
        body(ends[1]);
        _exit(0);
    }
    ::close(ends[1]);
    return {pid, ends[0]};
}

void report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
}

// Waits for the child's first report and returns what arrived with it.
std::string firstReport(int fd) {
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    return count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
}

// Everything the child reported, line by line, once it has ended, after what already arrived.
std::vector<std::string> reportedLines(int fd, std::string text = {}) {
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void killAfter(pid_t pid, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::vector<std::string> namesStartingWith(const fs::path& directory, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
}

// The step number stored in a value such as "mode-12" or ".../doc-12.md"; -1 for none.
long stepIn(const std::string& value) {
    static const std::regex number(R"(-(\d+)(\.md)?$)");
    std::smatch match;
    return std::regex_search(value, match, number) ? std::stol(match[1]) : -1;
}

// The child's loop: even steps set "appearance", odd steps open a document, which the timeline
// saves under "fileHistory_v3" at once. Each step is reported before and after.
void writePreferencesForever(const fs::path& file, long firstStep, int fd) {
    FilePreferences preferences(file);
    VirtualScheduler scheduler;
    FileHistory history(preferences, scheduler, WallClock::system());
    for (long step = firstStep;; ++step) {
        report(fd, "start " + std::to_string(step));
        if (step % 2 == 0) {
            preferences.setString("appearance", "mode-" + std::to_string(step));
        } else {
            history.recordOpen(file.parent_path() / ("doc-" + std::to_string(step) + ".md"));
            history.flushPendingSave();
        }
        report(fd, "done " + std::to_string(step));
    }
}

TEST(CrashConsistency, PreferencesKilledMidWriteHoldTheOldOrTheNewValueOfEveryKey) {
    TemporaryDirectory home;
    const fs::path file = home / "inkwarden" / "preferences.json";
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);
    long appearanceStep = -1;  // what the file is known to hold
    long timelineStep = -1;
    int interrupted = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const long firstStep = std::max(appearanceStep, timelineStep) + 1;
        auto [pid, fd] = forkReporting([&](int out) { writePreferencesForever(file, firstStep, out); });
        // Timed from the first step, so that the kill lands among the writes, not in the start-up.
        const std::string first = firstReport(fd);
        killAfter(pid, std::chrono::microseconds(delayMicroseconds(random)));
        long started = firstStep - 1;
        long done = firstStep - 1;
        for (const std::string& line : reportedLines(fd, first)) {
            (line.starts_with("start ") ? started : done) = std::stol(line.substr(line.find(' ') + 1));
        }
        if (started > done) ++interrupted;
        if (!fs::exists(file)) {
            ASSERT_EQ(done, -1) << "a completed write left no file";
            continue;
        }
        const auto json = nlohmann::json::parse(test::readFile(file), nullptr, false);
        ASSERT_TRUE(json.is_object()) << "torn preferences file";

        // Each key holds what the last completed step of its own wrote, or what the interrupted
        // step was writing.
        const auto allowed = [&](long known, long parity) {
            long last = done;
            while (last >= firstStep && last % 2 != parity) --last;
            std::vector<long> steps{last >= firstStep ? last : known};
            if (started > done && started % 2 == parity) steps.push_back(started);
            return steps;
        };
        const long appearance = json.contains("appearance") ? stepIn(json["appearance"].get<std::string>()) : -1;
        EXPECT_THAT(allowed(appearanceStep, 0), ::testing::Contains(appearance));
        appearanceStep = appearance;

        FilePreferences reread(file);
        VirtualScheduler scheduler;
        FileHistory timeline(reread, scheduler, WallClock::system());
        const long front = timeline.files().empty() ? -1 : stepIn(timeline.files().front().url.string());
        EXPECT_THAT(allowed(timelineStep, 1), ::testing::Contains(front));
        if (front >= 0) {
            EXPECT_EQ(timeline.files().size(),
                      std::min<std::size_t>(FileHistory::maximumEntries, static_cast<std::size_t>((front + 1) / 2)));
        }
        timelineStep = front;

        // A kill leaves at most the one temporary file it interrupted; the next write removes it.
        EXPECT_LE(namesStartingWith(file.parent_path(), "preferences.json.tmp-").size(), 1u);
        EXPECT_THAT(namesStartingWith(file.parent_path(), "preferences.json.corrupt"), ::testing::IsEmpty());
    }
    // The kills landed inside steps, not only between them.
    EXPECT_GT(interrupted, kills / 4);
}

TEST(CrashConsistency, MetricsKilledMidRowLeaveOnlyWholeRows) {
    TemporaryDirectory home;
    const fs::path file = home / "Inkwarden" / "perf-metrics.csv";
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 5'000);
    const std::regex row(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,render_ms,\d+\.\d{3},context \d+)");
    std::size_t rows = 0;
    std::size_t checkedBytes = 0;
    int tornByKills = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        auto [pid, fd] = forkReporting([&](int out) {
            setenv("INKWARDEN_LOCAL_METRICS", "1", 1);
            PerformanceMetrics metrics(home.path());
            report(out, "writing");
            for (int i = 0;; ++i) {
                metrics.record("render_ms", i, "context " + std::to_string(i));
                metrics.waitUntilIdle();
            }
        });
        firstReport(fd);
        killAfter(pid, std::chrono::microseconds(delayMicroseconds(random)));
        ::close(fd);
        if (!fs::exists(file)) continue;
        // A kill can stop a write at a page boundary, so the last row may be cut short; the next
        // run removes that fragment before it appends. Every row that has a line end is whole.
        const std::string text = test::readFile(file);
        const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
        if (whole < text.size()) ++tornByKills;
        ASSERT_GE(whole, checkedBytes) << "rows were lost";
        std::istringstream in(text.substr(checkedBytes, whole - checkedBytes));
        for (std::string line; std::getline(in, line); ++rows) ASSERT_TRUE(std::regex_match(line, row)) << line;
        checkedBytes = whole;
        EXPECT_LE(namesStartingWith(file.parent_path(), "perf-metrics.csv.tmp-").size(), 1u);
    }
    EXPECT_GT(rows, 0u);
    RecordProperty("rowsTornByKillsAndRepaired", tornByKills);
}

// ---- a full disk and a read-only folder

struct DiskCase {
    const char* name;
    const char* reason;  // what the log gives as the cause
    // Makes the mounted folder refuse writes; undo lets them work again.
    std::function<void(const fs::path& mount)> refuse;
    std::function<void(const fs::path& mount)> undo;
};

void fillUp(const fs::path& mount) {
    const int fd = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {}
    // Down to the last bytes, so that a write can stop halfway.
    while (::write(fd, "x", 1) > 0) {}
    ::close(fd);
}

void remount(const fs::path& mount, unsigned long flags) {
    ::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | flags, nullptr);
}

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

class DiskConditionTest : public ::testing::TestWithParam<DiskCase> {};

// Runs in the child, in a mount namespace of its own; reports "name value" lines.
void runDiskScenario(const DiskCase& c, const fs::path& mount, int out) {
    if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
        report(out, "skip cannot mount a tmpfs here (needs root)");
        return;
    }
    const fs::path file = mount / "config" / "inkwarden" / "preferences.json";
    VirtualScheduler scheduler;
    // Whole seconds a minute apart: each stamp reads back from the file exactly as it was made,
    // as a real clock's stamps do only now and then.
    ManualWallClock clock(std::chrono::system_clock::from_time_t(1'700'000'000));
    const auto open = [&](FileHistory& history, const char* name) {
        clock.advance(std::chrono::minutes(1));
        history.recordOpen(mount / name);
    };
    {
        FilePreferences preferences(file);
        preferences.setString("appearance", "dark");
        FileHistory history(preferences, scheduler, clock);
        open(history, "a.md");
        open(history, "b.md");
        history.flushPendingSave();
    }
    setenv("INKWARDEN_LOCAL_METRICS", "1", 1);
    PerformanceMetrics metrics(mount / "data");
    for (int i = 0; i < 3; ++i) metrics.record("render_ms", i, "before");
    metrics.waitUntilIdle();
    const std::string before = test::readFile(file);

    test::LogCapture log;
    c.refuse(mount);
    // The next session: it reads what was stored, and changes both keys several times.
    FilePreferences preferences(file);
    FileHistory history(preferences, scheduler, clock);
    report(out,
           "loaded " + std::to_string(history.files().size()) + " " + preferences.string("appearance").value_or(""));
    preferences.setString("appearance", "light");
    for (const char* name : {"c.md", "d.md", "e.md"}) {
        open(history, name);
        history.flushPendingSave();
    }
    for (int i = 0; i < 200; ++i) metrics.record("render_ms", i, "after");
    metrics.waitUntilIdle();
    report(out, std::string("kept ") + (preferences.string("appearance").value_or("") == "light" ? "light " : "lost ")
                    + std::to_string(history.files().size()));
    report(out, std::string("file ") + (test::readFile(file) == before ? "unchanged" : "changed"));
    for (const auto& line : log.lines()) {
        if (line.level == LogLevel::error) report(out, "error " + line.category + ": " + line.message);
    }
    const std::string csv = test::readFile(mount / "data" / "Inkwarden" / "perf-metrics.csv");
    report(out, std::string("csv ") + (csv.empty() || csv.back() == '\n' ? "whole" : "torn"));
    report(out, "temporaries " + std::to_string(namesStartingWith(file.parent_path(), "preferences.json.tmp-").size()));

    // Once the folder takes writes again, the next save stores everything this session changed.
    c.undo(mount);
    open(history, "f.md");
    history.flushPendingSave();
    FilePreferences reread(file);
    FileHistory rereadHistory(reread, scheduler, clock);
    report(out,
           "saved " + std::to_string(rereadHistory.files().size()) + " " + reread.string("appearance").value_or(""));
}

TEST_P(DiskConditionTest, TheReaderRunsSaysOnceWhyItCannotSaveAndLosesNothing) {
    TemporaryDirectory directory;
    auto [pid, fd] = forkReporting([&](int out) { runDiskScenario(GetParam(), directory.path(), out); });
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::string> lines = reportedLines(fd);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scenario crashed";
    if (!lines.empty() && lines.front().starts_with("skip")) GTEST_SKIP() << lines.front();

    std::map<std::string, std::vector<std::string>> by;
    for (const std::string& line : lines) by[line.substr(0, line.find(' '))].push_back(line.substr(line.find(' ') + 1));
    EXPECT_THAT(by["loaded"], ::testing::ElementsAre("2 dark"));
    EXPECT_THAT(by["kept"], ::testing::ElementsAre("light 5"));
    EXPECT_THAT(by["file"], ::testing::ElementsAre("unchanged"));
    EXPECT_THAT(by["csv"], ::testing::ElementsAre("whole"));
    EXPECT_THAT(by["temporaries"], ::testing::ElementsAre("0"));
    EXPECT_THAT(by["saved"], ::testing::ElementsAre("6 light"));
    // One line from the preferences, one from the metrics, each naming the cause.
    EXPECT_THAT(by["error"],
                ::testing::ElementsAre(
                    ::testing::AllOf(::testing::StartsWith("Preferences: "), ::testing::HasSubstr(GetParam().reason)),
                    ::testing::AllOf(::testing::StartsWith("Performance: "), ::testing::HasSubstr(GetParam().reason))));
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskConditionTest,
                         ::testing::Values(DiskCase{"FullDisk", "No space left on device", fillUp,
                                                    [](const fs::path& mount) { fs::remove(mount / "filler"); }},
                                           DiskCase{"ReadOnlyFolder", "Read-only file system",
                                                    [](const fs::path& mount) { remount(mount, MS_RDONLY); },
                                                    [](const fs::path& mount) { remount(mount, 0); }}),
                         inkwarden::test::CaseName());

}  // namespace
}  // namespace inkwarden
