#include "InkwardenApp/Model/Files/FileWatcher.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"

#include "support/CaseName.h"
#include "support/GermanNumbers.h"
#include "support/MainLoop.h"
#include "support/SavePatterns.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::append;
using test::dispatchPendingEvents;
using test::TemporaryDirectory;
using test::writeFile;

// How many inotify instances this process holds open.
int openInotifyDescriptors() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++count;
    }
    return count;
}

TEST(FileWatcherEvents, InotifyMasksAreTranslatedOnce) {
    struct Case {
        std::uint32_t mask;
        WatchKind kind;
        std::string_view entry;
        std::optional<WatchEvent> expected;
    };
    const Case cases[] = {
        {IN_MODIFY, WatchKind::file, "", WatchEvent::written},
        {IN_ATTRIB, WatchKind::file, "", WatchEvent::written},
        {IN_CLOSE_WRITE, WatchKind::file, "", WatchEvent::written},
        {IN_MOVE_SELF, WatchKind::file, "", WatchEvent::renamed},
        {IN_DELETE_SELF, WatchKind::file, "", WatchEvent::deleted},
        {IN_IGNORED, WatchKind::file, "", WatchEvent::deleted},
        {IN_UNMOUNT, WatchKind::file, "", WatchEvent::deleted},
        {IN_CREATE, WatchKind::directory, "doc.md", WatchEvent::entryChanged},
        {IN_MOVED_TO, WatchKind::directory, "doc.md", WatchEvent::entryChanged},
        {IN_MOVED_FROM, WatchKind::directory, "doc.md", WatchEvent::entryChanged},
        {IN_DELETE, WatchKind::directory, "doc.md", WatchEvent::entryChanged},
        {IN_CREATE, WatchKind::directory, "doc.md~", std::nullopt},
        {IN_MOVED_TO, WatchKind::directory, ".goutputstream-X1", std::nullopt},
        {IN_MOVE_SELF, WatchKind::directory, "", WatchEvent::directoryChanged},
        {IN_DELETE_SELF, WatchKind::directory, "", WatchEvent::directoryChanged},
        {IN_IGNORED, WatchKind::directory, "", WatchEvent::directoryChanged},
        {IN_Q_OVERFLOW, WatchKind::other, "", WatchEvent::overflowed},
        // The IN_IGNORED that removing an old watch queues arrives on a watch no longer ours.
        {IN_IGNORED, WatchKind::other, "", std::nullopt},
        {IN_MODIFY, WatchKind::other, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateWatchEvent(c.mask, c.kind, c.entry, "doc.md"), c.expected)
            << "mask " << std::hex << c.mask << " entry " << c.entry;
    }
}

TEST(FileWatcherEvents, RewatchDelayDoublesFromATenthUpToTwoSeconds) {
    const std::vector<Duration> expected = {100ms, 200ms, 400ms, 800ms, 1600ms, 2s, 2s, 2s};
    for (long attempt = 0; attempt < static_cast<long>(expected.size()); ++attempt) {
        EXPECT_EQ(FileWatcher::rewatchDelay(attempt), expected[attempt]) << attempt;
    }
    EXPECT_EQ(FileWatcher::rewatchDelay(-3), 100ms);
    EXPECT_EQ(FileWatcher::rewatchDelay(1000), 2s);
}

// Real files and inotify, virtual time: the kernel queues an event before the system call that
// causes it returns, so dispatching the main context right after a file operation delivers it.
class FileWatcherTiming : public ::testing::Test {
protected:
    // Delays in the log read the same in every language.
    test::GermanNumbers german;
    struct Line {
        long atMs;
        std::string message;
        bool operator==(const Line&) const = default;
        friend void PrintTo(const Line& line, std::ostream* out) { *out << line.atMs << " ms: " << line.message; }
    };

    void SetUp() override {
        writeFile(document, "# one\n");
        Log::setSinkForTesting([this](LogLevel, std::string_view category, std::string_view message) {
            if (category == "FileWatcher") lines.push_back({elapsedMs(), std::string(message)});
        });
    }
    void TearDown() override { Log::setSinkForTesting({}); }

    std::unique_ptr<FileWatcher> watch() {
        return FileWatcher::create(
            document, [this] { changes.push_back(elapsedMs()); }, scheduler);
    }
    long elapsedMs() const { return (scheduler.now() - start) / 1ms; }
    // Lets the watcher read what the kernel has queued, then moves virtual time on.
    void advance(Duration delta) {
        dispatchPendingEvents();
        scheduler.advance(delta);
    }

    VirtualScheduler scheduler;
    TemporaryDirectory directory;
    const fs::path document = directory / "doc.md";
    const std::string path = document.string();
    const TimePoint start = scheduler.now();
    std::vector<long> changes;
    std::vector<Line> lines;
};

TEST_F(FileWatcherTiming, MissingPathGivesNoWatcherAndSchedulesNothing) {
    fs::remove(document);
    EXPECT_EQ(watch(), nullptr);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(FileWatcherTiming, BurstOfWritesGivesOneChangeTenthOfASecondAfterTheLast) {
    auto watcher = watch();
    ASSERT_NE(watcher, nullptr);
    for (int i = 0; i < 3; ++i) {
        append(document, "more\n");
        advance(30ms);
    }
    advance(69ms);  // 99 ms after the third write
    EXPECT_TRUE(changes.empty());
    advance(1ms);
    advance(5s);
    EXPECT_EQ(changes, std::vector<long>{160});
    EXPECT_EQ(lines, (std::vector<Line>{{0, "Watching " + path}}));
}

TEST_F(FileWatcherTiming, DeletionBacksOffUntilTheFileReturnsAndThenStartsOver) {
    auto watcher = watch();
    ASSERT_NE(watcher, nullptr);
    fs::remove(document);
    advance(8s);
    writeFile(document, "# back\n");
    advance(1s);
    fs::remove(document);
    advance(150ms);

    const auto retry = [&](int attempt, const char* delay) {
        return "Rewatch retry " + std::to_string(attempt) + " in " + delay + "s for " + path;
    };
    const std::vector<Line> expected = {
        {0, "Watching " + path},
        {0, retry(1, "0.100000")},
        {100, retry(2, "0.200000")},
        {300, retry(3, "0.400000")},
        {700, retry(4, "0.800000")},
        {1500, retry(5, "1.600000")},
        {3100, retry(6, "2.000000")},
        {5100, retry(7, "2.000000")},
        {7100, retry(8, "2.000000")},
        // The recreated name is seen in the folder at once, not at the next step of the back-off.
        {8000, "Rewatch succeeded " + path},
        {8000, "Watching " + path},
        // A later deletion starts from the shortest delay again.
        {9000, retry(1, "0.100000")},
        {9100, retry(2, "0.200000")},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(changes, (std::vector<long>{100, 8100, 9100}));
}

TEST_F(FileWatcherTiming, WhenTheFolderGoesTooTheBackOffFindsTheFileAgain) {
    const fs::path folder = directory / "docs";
    const fs::path nested = folder / "doc.md";
    writeFile(nested, "# one\n");
    auto watcher = FileWatcher::create(
        nested, [this] { changes.push_back(elapsedMs()); }, scheduler);
    ASSERT_NE(watcher, nullptr);
    fs::remove_all(folder);
    advance(1s);
    // Nothing watches the new folder, so only the attempt due at 1500 ms can notice the file.
    writeFile(nested, "# back\n");
    advance(499ms);
    EXPECT_EQ(changes, std::vector<long>{100});
    advance(1ms);
    advance(1s);
    EXPECT_EQ(changes, (std::vector<long>{100, 1600}));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (Line{1500, "Rewatch succeeded " + nested.string()}));

    // Followed again from now on, the folder included.
    append(nested, "more\n");
    advance(1s);
    EXPECT_EQ(changes, (std::vector<long>{100, 1600, 2600}));
}

TEST_F(FileWatcherTiming, FileReplacedByRenameIsFollowedEvenWhileTheOldOneIsHeldOpen) {
    for (const bool holdOldFileOpen : {false, true}) {
        SCOPED_TRACE(holdOldFileOpen ? "old file held open" : "old file closed");
        changes.clear();
        writeFile(document, "# one\n");
        auto watcher = watch();
        ASSERT_NE(watcher, nullptr);
        const long begin = elapsedMs();
        // An open descriptor keeps the replaced file alive, so its watch never reports deletion.
        std::ifstream holder;
        if (holdOldFileOpen) holder.open(document);
        writeFile(directory / "doc.md.tmp", "# two\n");
        fs::rename(directory / "doc.md.tmp", document);
        advance(1s);
        EXPECT_EQ(changes, std::vector<long>{begin + 100});

        append(document, "more\n");
        advance(1s);
        EXPECT_EQ(changes, (std::vector<long>{begin + 100, begin + 1100}));
    }
}

TEST_F(FileWatcherTiming, ReleaseCancelsPendingWorkAndClosesTheDescriptor) {
    const int before = openInotifyDescriptors();
    auto watcher = watch();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(openInotifyDescriptors(), before + 1);
    fs::remove(document);
    dispatchPendingEvents();
    EXPECT_EQ(scheduler.pendingTimers(), 2u);  // the notification and the next re-open attempt

    watcher.reset();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_EQ(openInotifyDescriptors(), before);
    writeFile(document, "# back\n");
    advance(10s);
    EXPECT_TRUE(changes.empty());
}

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// On virtual time: the kernel has queued every event of a save by the time it returns, so the
// steps of a save never fall a debounce interval apart, however loaded the machine.
class FileWatcherSavePatterns : public FileWatcherTiming, public ::testing::WithParamInterface<test::SavePattern> {};

TEST_P(FileWatcherSavePatterns, EachSaveReportsOnceAndTheFileIsStillFollowed) {
    auto watcher = watch();
    ASSERT_NE(watcher, nullptr);
    const ino_t original = inodeOf(document);

    GetParam().save(directory.path());
    for (int step = 0; step < 100 && changes.empty(); ++step) advance(50ms);
    ASSERT_EQ(changes.size(), 1u);
    // A second notification would fall due within one debounce interval of the first.
    advance(3 * FileWatcher::debounceInterval);
    EXPECT_EQ(changes.size(), 1u);
    if (GetParam().replacesFile) {
        EXPECT_NE(inodeOf(document), original);
    }

    append(document, "later\n");
    for (int step = 0; step < 100 && changes.size() == 1; ++step) advance(50ms);
    advance(300ms);
    EXPECT_EQ(changes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, FileWatcherSavePatterns, ::testing::ValuesIn(test::savePatterns()),
                         test::CaseName());

}  // namespace
}  // namespace inkwarden
