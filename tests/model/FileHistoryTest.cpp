/*
 * Tests FileHistory, a newest-first list of recently opened documents that recording caps at a
 * hundred entries, stores as JSON under one preferences key and saves through a debounced
 * scheduler. The fixture wires one history to in-memory preferences, a virtual scheduler and a
 * manual wall clock, with the time zone pinned. It builds the history only on first use, so a test
 * can seed the stored value before loading. Tests drive recording, promotion, removal and
 * clearing, then check the entries, change notifications, version counter and written JSON.
 * Parameterized suites cover batch recording, merging with another reader's stored list, and
 * calendar-day grouping across daylight-saving changes.
 */
#include "InkwardenApp/Model/Files/FileHistory.h"

#include "InkwardenApp/Platform/FilePreferences.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/PinnedTimeZone.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using test::localTime;
using test::LogCapture;
using test::PinnedTimeZone;
using test::TemporaryDirectory;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

const std::string key{FileHistory::preferenceKey};
// The instant from which stored openedAt and creationDate count seconds, fractions included; the
// decoding tests below add their stored numbers to it.
const Instant referenceDate = std::chrono::system_clock::from_time_t(978307200);

class FileHistoryTest : public ::testing::Test {
protected:
    // zone_ is initialized before the body runs, so localTime here already reads the pinned zone
    // and the clock starts at a fixed local noon.
    FileHistoryTest() : zone_("Europe/Berlin") { clock.set(localTime(2024, 6, 12, 12, 0)); }

    FileHistory& history() {
        // Built lazily so tests can put a stored value into preferences first; the constructor
        // loads whatever is under the key at that moment.
        if (!history_) history_ = std::make_unique<FileHistory>(preferences, scheduler, clock);
        return *history_;
    }
    // A file in the temporary directory, created when contents are given.
    fs::path file(const std::string& name, std::optional<std::string> contents = "# Title\n") {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        // With nullopt no file is written and only the path is returned, for tests where the
        // document need not exist.
        if (contents) std::ofstream(path) << *contents;
        return path;
    }
    std::vector<fs::path> names() {
        std::vector<fs::path> result;
        for (const HistoryFile& entry : history().files()) result.push_back(entry.url.filename());
        return result;
    }
    std::string stored() const { return preferences.string(key).value_or("<none>"); }

    PinnedTimeZone zone_;
    TemporaryDirectory dir;
    const fs::path root = fs::canonical(dir.path());  // entries hold paths with links resolved
    MemoryPreferences preferences;
    VirtualScheduler scheduler;
    ManualWallClock clock;
    // Declared last so it is destroyed first, before the preferences, scheduler and clock it was
    // built with.
    std::unique_ptr<FileHistory> history_;
};

TEST_F(FileHistoryTest, RecordingKeepsPlacesAndPromotingMovesToTheFront) {
    const fs::path a = file("a.md"), b = file("b.md"), c = file("c.md");
    for (const fs::path& path : {a, b, c}) {
        history().recordOpen(path);
        clock.advance(1min);
    }
    // Each new document enters at the front, so the last recorded comes first.
    EXPECT_THAT(names(), ElementsAre("c.md", "b.md", "a.md"));

    // Recording a known document refreshes its stamp but leaves it where it is (index 2); each
    // record bumps version, making four here.
    history().recordOpen(a);
    EXPECT_THAT(names(), ElementsAre("c.md", "b.md", "a.md"));
    EXPECT_EQ(history().files()[2].lastOpened, clock.now());
    EXPECT_EQ(history().version(), 4);

    clock.advance(1min);
    // Promotion both moves the entry to the front and restamps it, unlike recording.
    history().promote(a);
    EXPECT_THAT(names(), ElementsAre("a.md", "c.md", "b.md"));
    EXPECT_EQ(history().files()[0].lastOpened, clock.now());
    EXPECT_EQ(history().urls(), (std::vector<fs::path>{a, c, b}));
    EXPECT_EQ(history().version(), 5);

    // Promoting the front entry or an unknown document changes nothing and saves nothing.
    scheduler.advance(1s);
    // Taken after the scheduler has run the save left by the earlier changes, so any further write
    // would show up as a difference.
    const int writes = preferences.writes();
    history().promote(a);
    history().promote(file("unknown.md"));
    EXPECT_EQ(history().version(), 5);
    EXPECT_FALSE(history().savePending());
    scheduler.advance(1s);
    EXPECT_EQ(preferences.writes(), writes);
}

TEST_F(FileHistoryTest, LinksAndDotsNameTheEntryOfTheirTarget) {
    const fs::path real = file("docs/a.md");
    fs::create_symlink(root / "docs", root / "linked");
    fs::create_symlink(real, root / "alias.md");

    history().recordOpen(real);
    history().recordOpen(root / "linked" / "a.md");
    history().recordOpen(root / "docs" / "." / ".." / "docs" / "a.md");
    history().recordOpen(root / "alias.md");
    ASSERT_EQ(history().files().size(), 1u);
    EXPECT_EQ(history().files()[0].url, real);

    history().recordOpen(file("b.md"));
    history().promote(root / "alias.md");
    EXPECT_EQ(history().files()[0].url, real);
    history().remove(root / "linked" / ".." / "docs" / "a.md");
    EXPECT_THAT(names(), ElementsAre("b.md"));
}

TEST_F(FileHistoryTest, TheHundredAndFirstDocumentDropsTheBackOfTheList) {
    // Nothing is written to disk, so recording does not need the document to exist; 99.md ends at
    // the front and 0.md at the back.
    for (int i = 0; i < 100; ++i) history().recordOpen(file(std::to_string(i) + ".md", std::nullopt));
    // The entry at the back gets the newest stamp but keeps its place, so it is still dropped.
    history().recordOpen(file("0.md", std::nullopt));
    // The new entry makes 101, and the back entry (0.md) goes even though it was just stamped,
    // leaving 1.md last.
    history().recordOpen(file("new.md", std::nullopt));
    ASSERT_EQ(history().files().size(), 100u);
    EXPECT_EQ(history().files().front().url.filename(), "new.md");
    EXPECT_EQ(history().files().back().url.filename(), "1.md");
}

TEST_F(FileHistoryTest, ALongerStoredHistoryLoadsWholeAndIsTrimmedByTheNextRecord) {
    std::string json = "[";
    for (int i = 0; i < 150; ++i) {
        json +=
            (i ? "," : "") + std::string("{\"url\":\"file:///stored/") + std::to_string(i) + ".md\",\"openedAt\":1}";
    }
    // Stored stamps are seconds from referenceDate; each entry gets 1.
    preferences.setString(key, json + "]");
    EXPECT_EQ(history().files().size(), 150u);
    // Promotion reorders but never trims; only recording applies the cap.
    history().promote("/stored/149.md");
    EXPECT_EQ(history().files().size(), 150u);
    history().recordOpen("/stored/new.md");
    EXPECT_EQ(history().files().size(), 100u);
    // new.md takes the front, the promoted 149.md follows, and the 50 oldest-placed entries are
    // dropped.
    EXPECT_EQ(history().files()[1].url, "/stored/149.md");
}

TEST_F(FileHistoryTest, OneSaveThreeHundredMillisecondsAfterTheLastChange) {
    const int before = preferences.writes();
    history().recordOpen(file("a.md", std::nullopt));
    // Each change restarts the 300 ms wait: b.md comes 200 ms after a.md, so the save is due 300
    // ms after b.md, at 500 ms in all.
    scheduler.advance(200ms);
    history().recordOpen(file("b.md", std::nullopt));
    // 499 ms in, one short of the deadline, so nothing has been written yet.
    scheduler.advance(299ms);
    EXPECT_EQ(preferences.writes(), before);
    EXPECT_EQ(stored(), "<none>");
    scheduler.advance(1ms);
    EXPECT_EQ(preferences.writes(), before + 1);
    EXPECT_NE(stored().find("b.md"), std::string::npos);
    // A single save covers both changes; nothing is left to fire later.
    scheduler.advance(10s);
    EXPECT_EQ(preferences.writes(), before + 1);
}

TEST_F(FileHistoryTest, FlushingWritesAPendingSaveAtOnceAndOnlyOnce) {
    // With no change pending, flushing writes nothing.
    history().flushPendingSave();
    EXPECT_EQ(preferences.writes(), 0);

    history().recordOpen(file("a.md", std::nullopt));
    scheduler.advance(100ms);
    // 100 ms in, well before the debounce ends; the flush writes at once and cancels the scheduled
    // save, so nothing is written later.
    history().flushPendingSave();
    EXPECT_EQ(preferences.writes(), 1);
    EXPECT_NE(stored().find("a.md"), std::string::npos);
    EXPECT_FALSE(history().savePending());
    scheduler.advance(10s);
    history().flushPendingSave();
    EXPECT_EQ(preferences.writes(), 1);
}

TEST_F(FileHistoryTest, StoredFormIsCompactWithCreationDateOnlyWhenKnown) {
    const std::string json =
        "[{\"url\":\"file:///notes/My%20Notes%C3%A9.md\",\"openedAt\":740000000.25,\"creationDate\":600000000},"
        "{\"url\":\"file:///notes/plain.markdown\",\"openedAt\":-3.5}]";
    preferences.setString(key, json);
    ASSERT_EQ(history().files().size(), 2u);
    // Percent escapes in the stored URL decode to raw bytes in the path, and the .25 fraction
    // becomes 250 ms.
    EXPECT_EQ(history().files()[0], (HistoryFile{"/notes/My Notes\xC3\xA9.md", referenceDate + 740000000s + 250ms,
                                                 referenceDate + 600000000s}));
    EXPECT_EQ(history().files()[1], (HistoryFile{"/notes/plain.markdown", referenceDate - 3500ms, std::nullopt}));

    // A change that leaves both entries alone writes them back exactly as they were stored.
    history().remove("/notes/other.md");
    history().flushPendingSave();
    EXPECT_EQ(stored(), json);

    clock.set(referenceDate + 750000000s);
    // The file does not exist, so no creation date is read and the new entry is written without
    // one; its stamp is a whole number of seconds, so it carries no fraction.
    history().recordOpen("/notes/missing.md");
    history().flushPendingSave();
    // substr(1) drops the opening bracket, so the expected value is the new entry prepended to the
    // two old ones.
    EXPECT_EQ(stored(), "[{\"url\":\"file:///notes/missing.md\",\"openedAt\":750000000}," + json.substr(1));

    history().clear();
    history().flushPendingSave();
    // A cleared history is stored as an empty array, not a missing key.
    EXPECT_EQ(stored(), "[]");
}

TEST_F(FileHistoryTest, AcceptsNullCreationDatesAndUnknownMembers) {
    // Shows that a localhost host, a null creation date, members in any order and unknown members
    // are all accepted.
    preferences.setString(key,
                          "[{\"url\":\"file://localhost/n/a.md\",\"openedAt\":1,\"creationDate\":null,\"pinned\":true},"
                          "{\"extra\":[1,2],\"openedAt\":2.5,\"url\":\"file:///n/b.md\"}]");
    EXPECT_EQ(history().files(), (std::vector<HistoryFile>{{"/n/a.md", referenceDate + 1s, std::nullopt},
                                                           {"/n/b.md", referenceDate + 2500ms, std::nullopt}}));
}

TEST_F(FileHistoryTest, AStoredValueThatDoesNotDecodeGivesAnEmptyHistoryAndStaysUntilTheNextSave) {
    // Each value fails as a whole: not a JSON array, trailing commas, non-object items, missing or
    // mistyped url or openedAt, an undecodable percent escape, an entry that fails to parse as a
    // URL, an empty url, and bytes that are not UTF-8. One bad entry discards the good one before
    // it too.
    const std::string cases[] = {
        "",
        "not json",
        "{\"url\":\"file:///a.md\",\"openedAt\":1}",
        "[{\"url\":\"file:///a.md\",\"openedAt\":1},]",
        "[{\"url\":\"file:///a.md\",\"openedAt\":1}, 7]",
        "[{\"openedAt\":1}]",
        "[{\"url\":\"file:///a.md\"}]",
        "[{\"url\":7,\"openedAt\":1}]",
        "[{\"url\":\"file:///a.md\",\"openedAt\":\"1\"}]",
        "[{\"url\":\"file:///a.md\",\"openedAt\":true}]",
        "[{\"url\":\"file:///a.md\",\"openedAt\":1,\"creationDate\":\"yesterday\"}]",
        "[{\"url\":\"file:///a%zz.md\",\"openedAt\":1}]",
        "[{\"url\":\"file:///good.md\",\"openedAt\":1},{\"url\":\"two words\",\"openedAt\":1}]",
        "[{\"url\":\"\",\"openedAt\":1}]",
        "[{\"url\":\"file:///a\xFF.md\",\"openedAt\":1}]",
    };
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad);
        LogCapture log;
        MemoryPreferences stored;
        stored.setString(key, bad);
        FileHistory loaded(stored, scheduler, clock);
        // Exactly one log line per bad value, naming where the raw text was set aside.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].category, "FileHistory");
        EXPECT_THAT(log.lines()[0].message, ::testing::EndsWith("kept in " + key + ".corrupt.1"));
        EXPECT_EQ(stored.keptAside(), std::vector<std::string>{bad});
        EXPECT_TRUE(loaded.files().empty());
        EXPECT_TRUE(loaded.groupedFiles().empty());
        scheduler.advance(1s);
        // Loading does not overwrite the bad value; the single write counted is the test's own
        // setString.
        EXPECT_EQ(stored.string(key), bad);
        EXPECT_EQ(stored.writes(), 1);

        loaded.remove("/a.md");
        scheduler.advance(1s);
        // The first real save replaces the bad value with the current, empty list.
        EXPECT_EQ(stored.string(key), "[]");
    }
}

// A stored address is read as long as it parses as a URL, and a stamp as long as it is a number:
// one odd entry must not cost the whole timeline. Addresses that name no local file stay as they
// are and go back into the stored form unchanged.
TEST_F(FileHistoryTest, EntriesWithAnyURLOrStampAreKeptAndWrittenBackAsTheyCame) {
    preferences.setString(key,
                          "[{\"url\":\"https://example.com/a.md\",\"openedAt\":1},"
                          "{\"url\":\"file://server/share/b.md\",\"openedAt\":2},"
                          "{\"url\":\"relative.md\",\"openedAt\":3},"
                          "{\"url\":\"file:///n/far.md\",\"openedAt\":1e300,\"creationDate\":-1e300}]");
    ASSERT_EQ(history().files().size(), 4u);
    EXPECT_EQ(history().files()[0].url, "https://example.com/a.md");
    // displayName works on non-file URLs as well, taking the last path segment and dropping its
    // suffix.
    EXPECT_EQ(history().files()[0].displayName(), "a");
    EXPECT_EQ(history().files()[1].url, "file://server/share/b.md");
    EXPECT_EQ(history().files()[2].url, "relative.md");
    EXPECT_EQ(history().files()[3].url, "/n/far.md");
    // A huge stored stamp loads as an instant far beyond the clock instead of failing.
    EXPECT_GT(history().files()[3].lastOpened, clock.now());
    EXPECT_TRUE(preferences.keptAside().empty());

    history().remove("relative.md");
    history().flushPendingSave();
    // Only the prefix is checked, since the huge stamp's printed form is not pinned down; the
    // non-file URLs come back exactly as they were stored.
    EXPECT_THAT(stored(), ::testing::StartsWith("[{\"url\":\"https://example.com/a.md\",\"openedAt\":1},"
                                                "{\"url\":\"file://server/share/b.md\",\"openedAt\":2},"
                                                "{\"url\":\"file:///n/far.md\",\"openedAt\":"));
}

TEST_F(FileHistoryTest, LoadingKeepsTheFrontmostOfEntriesThatNameOneDocument) {
    const fs::path real = file("a.md");
    fs::create_symlink(real, root / "alias.md");
    // Builds a quoted file URL by prefixing the absolute path, with no percent-encoding.
    const auto url = [](const fs::path& path) { return "\"file://" + path.string() + "\""; };
    preferences.setString(key, "[{\"url\":" + url(root / "alias.md") + ",\"openedAt\":3},"
                               "{\"url\":" + url(root / "b.md") + ",\"openedAt\":2},"
                               "{\"url\":" + url(root / "x" / ".." / "a.md") + ",\"openedAt\":1}]");
    // The symlink and the x/.. path both resolve to a.md, so only the first of them (stamp 3)
    // survives, under its resolved path.
    ASSERT_THAT(names(), ElementsAre("a.md", "b.md"));
    EXPECT_EQ(history().files()[0], (HistoryFile{real, referenceDate + 3s, std::nullopt}));
    // Collapsing duplicates on load neither counts as a mutation nor schedules a save.
    EXPECT_EQ(history().version(), 0);
    scheduler.advance(1s);
    EXPECT_EQ(preferences.writes(), 1);  // only the test's own

    history().remove("/elsewhere.md");
    history().flushPendingSave();
    EXPECT_EQ(stored(),
              "[{\"url\":" + url(real) + ",\"openedAt\":3},{\"url\":" + url(root / "b.md") + ",\"openedAt\":2}]");
}

TEST_F(FileHistoryTest, EveryMutationCountsButOnlyRealChangesNotify) {
    const fs::path a = file("a.md", std::nullopt);
    std::vector<FileHistory::Field> fields;
    history().changed().connect([&](FileHistory::Field field) { fields.push_back(field); });
    using F = FileHistory::Field;

    // The grouping is fresh by the time version is announced: the sidebar redraws on version.
    history().recordOpen(a);
    // On a real change, files and groupedFiles come before version.
    EXPECT_THAT(fields, ElementsAre(F::files, F::groupedFiles, F::version));

    fields.clear();
    history().remove("/not/there.md");
    // Removing an unknown path still bumps version and schedules a save, but announces no field
    // change.
    EXPECT_THAT(fields, ElementsAre(F::version));
    EXPECT_TRUE(history().savePending());

    fields.clear();
    history().recordOpen(a);  // same instant, same (absent) creation date: nothing new to show
    EXPECT_THAT(fields, ElementsAre(F::version));

    fields.clear();
    history().clear();
    history().clear();
    // Only the first clear empties anything; the second, on an empty list, still bumps version.
    // Counting record, remove, record, clear, clear gives version 5.
    EXPECT_THAT(fields, ElementsAre(F::files, F::groupedFiles, F::version, F::version));
    EXPECT_EQ(history().version(), 5);
}

TEST_F(FileHistoryTest, CreationDateIsReadAtEachRecordButNotAtPromotion) {
    const fs::path a = file("a.md");
    const std::optional<Instant> birth = fileCreationDate(a);
    // fileCreationDate may return nothing where the file system keeps no creation time; when it
    // does, the file was just made.
    if (birth) {
        EXPECT_LT(std::chrono::abs(*birth - std::chrono::system_clock::now()), 1min);
    }
    history().recordOpen(a);
    history().recordOpen(file("b.md"));
    EXPECT_EQ(history().files()[1].creationDate, birth);

    fs::remove(a);
    // Promotion keeps the stored creation date even after the file is deleted; it reads nothing
    // from disk.
    history().promote(a);
    EXPECT_EQ(history().files()[0].url, a);
    EXPECT_EQ(history().files()[0].creationDate, birth);
    // Recording rereads the date, and a missing file gives none.
    history().recordOpen(a);
    EXPECT_EQ(history().files()[0].creationDate, std::nullopt);
    EXPECT_EQ(fileCreationDate(root / "never.md"), std::nullopt);
}

// A batch of openings against the same openings one at a time, on a timeline that already holds
// `held` documents (h0 at the front); documents are named by number, n for new ones.
struct BatchCase {
    const char* name;
    int held;
    std::vector<std::string> batch;
};

// Lets gtest print a case by its name alone.
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

// Half-open range: numbered("n", 0, 3) gives n0, n1, n2.
std::vector<std::string> numbered(const char* prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Adds the batch parameter to the fixture, so each case gets the same clock, scheduler and
// preferences.
class FileHistoryBatch : public FileHistoryTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(FileHistoryBatch, RecordsAsOneByOneWouldInOneChange) {
    const BatchCase& c = GetParam();
    // A second history built over the same empty preferences, replaying the same steps one call at
    // a time as the reference.
    FileHistory oneByOne(preferences, scheduler, clock);
    // Counts down so h0 is recorded last and sits at the front, with stamps one second apart.
    for (int i = c.held - 1; i >= 0; --i) {
        history().recordOpen(file("h" + std::to_string(i) + ".md"));
        oneByOne.recordOpen(file("h" + std::to_string(i) + ".md"));
        clock.advance(1s);
    }
    std::vector<fs::path> batch;
    for (const std::string& name : c.batch) batch.push_back(file(name + ".md"));
    // The batch comes a minute after the held documents, so its stamps are newer than all of
    // theirs.
    clock.advance(1min);
    std::vector<FileHistory::Field> fields;
    history().changed().connect([&](FileHistory::Field field) { fields.push_back(field); });

    // The listener is attached only to the batched history, after the setup, so it sees just the
    // batch's notifications.
    history().recordOpens(batch);
    for (const fs::path& path : batch) oneByOne.recordOpen(path);
    EXPECT_EQ(history().files(), oneByOne.files());
    // However many documents the batch holds, it announces one change: one set of field
    // notifications.
    EXPECT_THAT(fields,
                ElementsAre(FileHistory::Field::files, FileHistory::Field::groupedFiles, FileHistory::Field::version));
}

INSTANTIATE_TEST_SUITE_P(
    FileHistory, FileHistoryBatch,
    ::testing::Values(BatchCase{"NewDocumentsEnterInOrder", 0, {"a", "b", "c"}},
                      BatchCase{"KnownDocumentsKeepTheirPlace", 5, {"h3", "n0", "h0", "n1"}},
                      BatchCase{"RepeatsWithinTheBatchKeepTheirFirstPlace", 2, {"n0", "n1", "n0", "h1", "n1"}},
                      BatchCase{"MoreThanTheTimelineHoldsKeepsTheLastHundred", 40, numbered("n", 0, 250)},
                      // h99 is stamped at the back, pushed out by n0, and then enters at the front again.
                      BatchCase{"ADocumentPushedOutAndNamedAgainReturnsAtTheFront", 100, {"h99", "n0", "h99", "h98"}},
                      BatchCase{"AFullTimelineFillsWithKnownAndNew", 100,
                                joined({numbered("n", 0, 60), numbered("h", 0, 30), numbered("n", 60, 90)})}),
    test::CaseName());

TEST_F(FileHistoryTest, AnEmptyBatchChangesNothing) {
    history().recordOpen(file("a.md"));
    const std::int64_t version = history().version();
    // No documents, no mutation: the version stays put, unlike removing an unknown path.
    history().recordOpens({});
    EXPECT_EQ(history().version(), version);
}

TEST(HistoryFile, DisplayNameDropsOneMarkdownSuffix) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/notes.md", "notes"},
        {"/a/notes.markdown", "notes"},
        {"/a/notes.md.md", "notes.md"},
        {"/a/NOTES.MD", "NOTES.MD"},
        {"/a/.md", ""},
        {"/a/notes.txt", "notes.txt"},
        {"/a/notes.mdown", "notes.mdown"},
        {"/a/notes", "notes"},
        {"/a/\xff\xfe-bad.md", "\xef\xbf\xbd\xef\xbf\xbd-bad"},  // bytes that are not UTF-8 show as U+FFFD
    };
    // Only the path matters to displayName, so both stamps are left empty.
    for (const auto& c : cases) EXPECT_EQ((HistoryFile{c.path, {}, {}}.displayName()), c.name) << c.path;
}

// Entries written "name@minute": the document /d/name.md last opened that many minutes in.
std::vector<HistoryFile> entries(std::initializer_list<std::string_view> written) {
    std::vector<HistoryFile> files;
    for (std::string_view entry : written) {
        const std::size_t at = entry.find('@');
        // Parses what follows the '@' as minutes after the clock's zero instant, so "b@2" is
        // /d/b.md at 2 minutes.
        const int minute = std::stoi(std::string(entry.substr(at + 1)));
        files.push_back(HistoryFile{"/d/" + std::string(entry.substr(0, at)) + ".md",
                                    Instant{} + std::chrono::minutes(minute), std::nullopt});
    }
    return files;
}

std::map<std::string, Instant> stamps(std::initializer_list<std::string_view> written) {
    std::map<std::string, Instant> result;
    // Keyed by each entry's id(), the same key the merge's base map is looked up by.
    for (const HistoryFile& file : entries(written)) result.emplace(file.id(), file.lastOpened);
    return result;
}

struct MergeCase {
    std::string name;
    std::vector<HistoryFile> ours;
    std::vector<HistoryFile> stored;
    std::map<std::string, Instant> base;
    std::vector<HistoryFile> expected;
};

void PrintTo(const MergeCase& row, std::ostream* out) { *out << row.name; }

class FileHistoryMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FileHistoryMerge, KeepsBothReadersOpenings) {
    // base holds the stamps from the last shared state; a document in base whose stored stamp is
    // no newer has been removed or cleared on one side, while one missing from base or newer than
    // its base stamp was opened since.
    EXPECT_EQ(mergeHistories(GetParam().ours, GetParam().stored, GetParam().base), GetParam().expected);
}

std::vector<MergeCase> mergeCases() {
    std::vector<MergeCase> cases = {
        {"NothingStored", entries({"b@2", "a@1"}), {}, {}, entries({"b@2", "a@1"})},
        {"OnlyOursChanged", entries({"c@3", "b@2", "a@1"}), entries({"b@2", "a@1"}), stamps({"b@2", "a@1"}),
         entries({"c@3", "b@2", "a@1"})},
        {"AnotherReaderOpenedOthersMeanwhile", entries({"d@6", "b@2"}), entries({"c@5", "x@3", "b@2"}), stamps({"b@2"}),
         entries({"d@6", "c@5", "x@3", "b@2"})},
        {"InterleavedOpeningsInTimeOrder",
         entries({"a4@4", "a2@2"}),
         entries({"b5@5", "b3@3", "b1@1"}),
         {},
         entries({"b5@5", "a4@4", "b3@3", "a2@2", "b1@1"})},
        {"SameDocumentTakesTheNewerOpeningInOurPlace", entries({"b@2", "a@1"}), entries({"a@9", "b@1"}),
         stamps({"b@1", "a@1"}), entries({"b@2", "a@9"})},
        {"OurRemovalStays", entries({"b@2"}), entries({"b@2", "a@1"}), stamps({"b@2", "a@1"}), entries({"b@2"})},
        {"TheirRemovalStays", entries({"b@2", "a@1"}), entries({"b@2"}), stamps({"b@2", "a@1"}), entries({"b@2"})},
        {"ReopenedElsewhereAfterOurRemoval", entries({"b@2"}), entries({"a@7", "b@2"}), stamps({"b@2", "a@1"}),
         entries({"a@7", "b@2"})},
        {"ClearedKeepsOnlyWhatOthersOpenedSince",
         {},
         entries({"n@8", "b@2", "a@1"}),
         stamps({"b@2", "a@1"}),
         entries({"n@8"})},
    };
    // Ours holds the even minutes 200 down to 102 plus oldest@1, and stored holds the odd minutes
    // 199 down to 101; none are in base.
    MergeCase capped{"CapOfAHundred", {}, {}, {}, {}};
    for (int minute = 200; minute > 100; minute -= 2) {
        capped.ours.push_back(entries({"ours" + std::to_string(minute) + "@" + std::to_string(minute)})[0]);
        capped.stored.push_back(entries({"theirs" + std::to_string(minute - 1) + "@" + std::to_string(minute - 1)})[0]);
    }
    capped.ours.push_back(entries({"oldest@1"})[0]);
    capped.expected = capped.ours;
    for (std::size_t i = 0; i < capped.stored.size(); ++i) {
        // Putting stored[i] at 2i+1 interleaves the two lists by time: 200, 199, 198, ..., 102,
        // 101, then oldest.
        capped.expected.insert(capped.expected.begin() + static_cast<std::ptrdiff_t>(2 * i + 1), capped.stored[i]);
    }
    // That makes 101 entries; the cap drops oldest@1, the least recent.
    capped.expected.resize(FileHistory::maximumEntries);
    cases.push_back(capped);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(FileHistory, FileHistoryMerge, ::testing::ValuesIn(mergeCases()), test::CaseName());

// Two readers on one home, each opening forty documents: the stored timeline holds all eighty,
// whichever saves last.
TEST_F(FileHistoryTest, TwoReadersOnOneHomeKeepEachOthersOpenings) {
    const fs::path store = root / "config/preferences.json";
    // Two preferences objects on one file, each with its own history, as two processes sharing a
    // home would have.
    FilePreferences firstPreferences(store), secondPreferences(store);
    // The second reader runs 30 s ahead, so at each step its opening is the newer one.
    ManualWallClock secondClock(clock.now() + 30s);
    FileHistory first(firstPreferences, scheduler, clock), second(secondPreferences, scheduler, secondClock);
    for (int i = 0; i < 40; ++i) {
        clock.advance(1min);
        first.recordOpen(file("first/" + std::to_string(i) + ".md"));
        secondClock.advance(1min);
        second.recordOpen(file("second/" + std::to_string(i) + ".md"));
        // A mid-run save puts the first reader's 21 openings on disk before the second reader ever
        // writes.
        if (i == 20) first.flushPendingSave();
    }
    // The first reader's removal must outlive the merge even though the second reader's save still
    // has first/0.md on disk.
    first.remove(root / "first/0.md");
    second.flushPendingSave();
    // The first reader saves last: it merges in the second's 40 and keeps its own removal, leaving
    // 79.
    first.flushPendingSave();

    FileHistory reopened(firstPreferences, scheduler, clock);
    EXPECT_EQ(reopened.files().size(), 79u);
    std::set<std::string> folders;
    for (const HistoryFile& entry : reopened.files()) folders.insert(entry.url.parent_path().filename().string());
    EXPECT_EQ(folders, (std::set<std::string>{"first", "second"}));
    // second/39 is the newest opening of all, 30 s after first/39.
    EXPECT_EQ(reopened.files().front().url, root / "second/39.md");
    const auto urls = reopened.urls();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), root / "first/0.md"), 0);
}

struct GroupCase {
    const char* name;
    Instant now;
    Instant stamp;
    HistoryGroup group;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

std::vector<GroupCase> groupCases() {
    // Built inside the pinned zone: localTime reads TZ.
    PinnedTimeZone zone("Europe/Berlin");
    const Instant spring = localTime(2024, 3, 31, 10, 0);   // clocks went forward at 02:00 today
    const Instant autumn = localTime(2024, 10, 28, 10, 0);  // clocks went back at 03:00 yesterday
    using G = HistoryGroup;
    // Sections follow calendar days in the local zone: today from local midnight (and any future
    // time), yesterday the day before, last 7 days from midnight seven days back, last 30 days
    // from midnight thirty days back, then older. The bounds hold across a 23-hour and a 25-hour
    // day.
    return {
        {"StartOfToday", spring, localTime(2024, 3, 31, 0, 0), G::today},
        {"InTheFuture", spring, localTime(2024, 4, 2, 9, 0), G::today},
        {"LastSecondOfYesterday", spring, localTime(2024, 3, 30, 23, 59, 59), G::yesterday},
        {"StartOfYesterday", spring, localTime(2024, 3, 30, 0, 0), G::yesterday},
        {"LastSecondBeforeYesterday", spring, localTime(2024, 3, 29, 23, 59, 59), G::last7Days},
        {"SevenDaysBackAcrossTheChange", spring, localTime(2024, 3, 24, 0, 0), G::last7Days},
        {"HalfAnHourBeforeTheSevenDayBound", spring, localTime(2024, 3, 23, 23, 30), G::last30Days},
        {"ThirtyDaysBack", spring, localTime(2024, 3, 1, 0, 0), G::last30Days},
        {"HalfAnHourBeforeTheThirtyDayBound", spring, localTime(2024, 2, 29, 23, 30), G::older},
        {"EarlyOnTheLongDay", autumn, localTime(2024, 10, 27, 0, 30), G::yesterday},
        {"LateTheDayBeforeTheLongDay", autumn, localTime(2024, 10, 26, 23, 30), G::last7Days},
        {"StartOfTodayAfterTheLongDay", autumn, localTime(2024, 10, 28, 0, 0), G::today},
    };
}

class FileHistoryGrouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(FileHistoryGrouping, SortsByCalendarDaysInTheUsersZone) {
    // Pinned again because the grouping reads the local zone when it runs, not when the cases were
    // built.
    PinnedTimeZone zone("Europe/Berlin");
    const GroupCase& c = GetParam();
    const HistoryFile entry{"/a.md", c.stamp, std::nullopt};
    // A single entry yields one section, holding just that entry.
    EXPECT_EQ(groupHistoryFiles({entry}, c.now), (std::vector<HistorySection>{{c.group, {entry}}}));
}

INSTANTIATE_TEST_SUITE_P(FileHistory, FileHistoryGrouping, ::testing::ValuesIn(groupCases()), test::CaseName());

TEST_F(FileHistoryTest, GroupsKeepTimelineOrderAndAreRecomputedOnlyByAChange) {
    clock.set(localTime(2024, 5, 1, 12, 0));
    history().recordOpen("/n/ancient.md");
    clock.set(localTime(2024, 6, 1, 12, 0));
    history().recordOpen("/n/older.md");
    clock.set(localTime(2024, 6, 12, 23, 59));
    history().recordOpen("/n/today.md");
    // Re-recording refreshes older.md in place, so it stays behind today.md even though both now
    // share the same stamp.
    history().recordOpen("/n/older.md");  // refreshed in place, behind a stamp as new as its own
    history().recordOpen("/n/second.md");

    const auto sectionNames = [&] {
        std::vector<std::pair<std::string, std::vector<std::string>>> result;
        for (const HistorySection& section : history().groupedFiles()) {
            std::vector<std::string> files;
            for (const HistoryFile& entry : section.files) files.push_back(entry.displayName());
            result.emplace_back(title(section.group), files);
        }
        return result;
    };
    using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Sections keep timeline order within each group; ancient.md, six weeks back, falls in Older.
    EXPECT_EQ(sectionNames(), (Sections{{"Today", {"second", "today", "older"}}, {"Older", {"ancient"}}}));

    // Midnight passes: the grouping stays as it was until the next change.
    clock.set(localTime(2024, 6, 13, 0, 1));
    EXPECT_EQ(sectionNames(), (Sections{{"Today", {"second", "today", "older"}}, {"Older", {"ancient"}}}));
    // Any change regroups against the current clock: second.md moves to Today while entries
    // stamped on 12 June drop to Yesterday.
    history().recordOpen("/n/second.md");
    EXPECT_EQ(sectionNames(),
              (Sections{{"Today", {"second"}}, {"Yesterday", {"today", "older"}}, {"Older", {"ancient"}}}));
}

}  // namespace
}  // namespace inkwarden
