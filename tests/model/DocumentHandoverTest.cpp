/*
 * Tests DocumentHandover, which takes command-line style arguments resolved against a base
 * directory, checks each one, and opens the readable ones through NavigationState into the
 * FileHistory timeline. It works in slices on the virtual scheduler and calls the given completion
 * at the end. The fixture connects the real history and navigation to recording fakes and counts
 * version changes, so a test can check that one hand-over makes a single timeline change. Time
 * moves only when a test calls scheduler.advance or spend. Some tests inject a check that spends
 * virtual time to stand for a slow disk.
 */
#include "InkwardenApp/Model/Files/DocumentHandover.h"

#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "model/DesktopFakes.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::LogCapture;
using test::TemporaryDirectory;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class DocumentHandoverTest : public ::testing::Test {
protected:
    DocumentHandoverTest() {
        // Only the version field is counted, so timelineChanges counts changes to the timeline
        // alone.
        history.changed().connect([this](FileHistory::Field field) {
            if (field == FileHistory::Field::version) ++timelineChanges;
        });
    }
    fs::path file(const std::string& name) {
        const fs::path path = root / name;
        // One heading line is enough to make a readable Markdown file; the full path under root is
        // returned.
        std::ofstream(path) << "# Title\n";
        return path;
    }
    std::vector<std::string> timeline() const {
        std::vector<std::string> names;
        for (const HistoryFile& entry : history.files()) names.push_back(entry.url.filename().string());
        return names;
    }
    // Runs the main loop, virtually, until every hand-over has been opened.
    void settle(DocumentHandover& handover) {
        // The loop stops after 100000 steps of 1 ms, so a hand-over that never ends fails the
        // assertion instead of hanging.
        for (int step = 0; handover.pending() && step < 100000; ++step) scheduler.advance(1ms);
        ASSERT_FALSE(handover.pending());
    }

    TemporaryDirectory dir;
    const fs::path root = fs::canonical(dir.path());
    MemoryPreferences preferences;
    VirtualScheduler scheduler;
    ManualWallClock clock{std::chrono::system_clock::from_time_t(1'700'000'000)};
    FileHistory history{preferences, scheduler, clock};
    test::FakeClipboard clipboard;
    test::FakeWorkspace workspace;
    test::FakeFileDialog dialog;
    test::FakeActiveWindow window;
    NavigationState navigation{history, scheduler, clipboard, workspace, dialog, window};
    int timelineChanges = 0;
};

TEST_F(DocumentHandoverTest, OpensTheReadableFilesInOrderInOneChangeShowsTheLastAndReportsTheRest) {
    file("a.md");
    file("b.txt");
    file("notes.rst");
    fs::create_directories(root / "folder.md");
    const fs::path last = file("c.markdown");
    LogCapture log;
    DocumentHandover handover(navigation, scheduler);
    int done = 0;
    handover.hand({"a.md", "missing.md", "b.txt", "notes.rst", "folder.md", "file://" + last.string()}, root,
                  [&] { ++done; });
    settle(handover);

    // Each opened file moves to the front, so the timeline reads in reverse order of the
    // arguments.
    EXPECT_THAT(timeline(), ElementsAre("c.markdown", "b.txt", "a.md"));
    EXPECT_EQ(navigation.currentURL(), last);
    // Three files opened in one hand-over make one version change.
    EXPECT_EQ(timelineChanges, 1);
    EXPECT_EQ(done, 1);
    std::vector<std::string> messages;
    for (const test::LogLine& line : log.lines()) {
        if (line.category == "DocumentHandover") messages.push_back(line.message);
    }
    EXPECT_THAT(messages, ElementsAre("Skipped missing.md: No such file", "Skipped notes.rst: Not a Markdown file",
                                      "Skipped folder.md: Is a directory"));
}

// A document handed over that the timeline knows already comes to its front, and shows.
TEST_F(DocumentHandoverTest, AKnownDocumentHandedOverLeadsTheTimeline) {
    const fs::path a = file("a.md"), b = file("b.md"), c = file("c.md");
    // After these opens the timeline is c, b, a. Handing over c and then a moves each to the
    // front, giving a, c, b.
    for (const fs::path& path : {a, b, c}) history.recordOpen(path);
    const int before = timelineChanges;
    DocumentHandover handover(navigation, scheduler);
    handover.hand({"c.md", "a.md"}, root, [] {});
    settle(handover);
    EXPECT_THAT(timeline(), ElementsAre("a.md", "c.md", "b.md"));
    EXPECT_EQ(navigation.currentURL(), a);
    EXPECT_EQ(timelineChanges, before + 1);
}

// Checking a file costs the interface thread this long here; a slow disk or network folder.
constexpr Duration checkCost = 300us;

TEST_F(DocumentHandoverTest, TheWindowKeepsDrawingWhileThousandsOfFilesAreChecked) {
    // The injected check spends checkCost of virtual time and returns the argument unchanged as
    // the path, with the second member left empty.
    DocumentHandover handover(navigation, scheduler, [this](const std::string& argument, const fs::path&) {
        scheduler.spend(checkCost);
        return HandedDocument{fs::path(argument), {}};
    });
    // Frames as GTK draws them, every 16 ms whenever the main loop gets to them.
    std::vector<TimePoint> frames;
    ScheduledTask frame;
    // Each frame records its time and schedules the next one 16 ms later. Reassigning frame keeps
    // the newest task alive.
    std::function<void()> draw = [&] {
        frames.push_back(scheduler.now());
        frame = scheduler.after(16ms, draw);
    };
    draw();
    std::vector<std::string> arguments;
    for (int i = 0; i < 3000; ++i) arguments.push_back("/notes/" + std::to_string(i) + ".md");
    const TimePoint start = scheduler.now();
    handover.hand(arguments, "/");
    // hand runs the first slice at once; the limit allows one check past sliceBudget.
    EXPECT_LE(scheduler.now() - start, DocumentHandover::sliceBudget + checkCost) << "the first slice ran over";
    settle(handover);

    ASSERT_GT(frames.size(), 2u);
    Duration longestWait{};
    for (std::size_t i = 1; i < frames.size(); ++i) longestWait = std::max(longestWait, frames[i] - frames[i - 1]);
    // Between frames the main loop may run one slice, so a frame waits at most 16 ms plus a slice
    // and one check.
    EXPECT_LE(longestWait, 16ms + DocumentHandover::sliceBudget + checkCost);
    EXPECT_EQ(timelineChanges, 1);
    EXPECT_EQ(navigation.currentURL(), fs::path("/notes/2999.md"));
    std::vector<std::string> newest;
    for (int i = 2999; i >= 2900; --i) newest.push_back(std::to_string(i) + ".md");
    // The expected list is the last 100 files handed over, newest first.
    EXPECT_THAT(timeline(), ElementsAreArray(newest));
}

TEST_F(DocumentHandoverTest, HandoversOpenInTheirOrderAndFinishingOpensWhatStillWaits) {
    DocumentHandover handover(navigation, scheduler, [this](const std::string& argument, const fs::path&) {
        scheduler.spend(checkCost);
        return HandedDocument{fs::path(argument), {}};
    });
    std::vector<std::string> first;
    for (int i = 0; i < 500; ++i) first.push_back("/first/" + std::to_string(i) + ".md");
    std::vector<std::string> finished;
    handover.hand(first, "/", [&] { finished.push_back("first"); });
    // The second hand-over is queued behind the 500 files of the first.
    handover.hand({"/second/a.md", "/second/b.md"}, "/", [&] { finished.push_back("second"); });
    ASSERT_TRUE(handover.pending());
    EXPECT_TRUE(finished.empty());

    // As when the reader quits before the slices are through.
    handover.finish();
    EXPECT_FALSE(handover.pending());
    // finish runs all waiting work at once, and the completions fire in the order the hand-overs
    // were given.
    EXPECT_THAT(finished, ElementsAre("first", "second"));
    EXPECT_EQ(navigation.currentURL(), fs::path("/second/b.md"));
    EXPECT_EQ(timeline().at(0), "b.md");
    // Index 1 holds a.md, so the newest of the first batch, 499.md, sits at index 2.
    EXPECT_EQ(timeline().at(2), "499.md");
    EXPECT_EQ(timelineChanges, 2);
    EXPECT_EQ(scheduler.pendingTimers(), 1u) << "only the timeline's delayed save is left";
}

}  // namespace
}  // namespace inkwarden
