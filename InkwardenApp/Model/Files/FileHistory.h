#pragma once

#include "InkwardenApp/Model/Files/DocumentIdentity.h"
#include "InkwardenApp/Model/Files/HistoryFile.h"
#include "InkwardenApp/Platform/Preferences.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/WallClock.h"

#include <sigc++/signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace inkwarden {

// One age group of the timeline with its entries in timeline order.
struct HistorySection {
    HistoryGroup group;
    std::vector<HistoryFile> files;

    bool operator==(const HistorySection&) const = default;
};

// The timeline of opened documents: at most 100 entries after any recordOpen, front first, kept
// in the preferences under "fileHistory_v3" and grouped by age for the sidebar. Every operation
// that takes a path normalises it first, so a link or a ".." path finds the entry of its target.
// A save merges with what another reader on the same home stored meanwhile (mergeHistories), so
// two readers each keep their openings instead of the last to save replacing the other's.
// Interface-thread only.
class FileHistory {
public:
    static constexpr std::string_view preferenceKey = "fileHistory_v3";
    static constexpr std::size_t maximumEntries = 100;
    static constexpr Duration saveDelay = std::chrono::milliseconds(300);

    // The observable fields; changed() names the one that changed.
    enum class Field { files, version, groupedFiles };

    // Loads the stored timeline from preferences; writes nothing to them. An unreadable value
    // gives an empty timeline and is kept aside (Preferences::keepAside) before the next save
    // replaces it.
    FileHistory(Preferences& preferences, Scheduler& scheduler, WallClock& clock);
    FileHistory(const FileHistory&) = delete;
    FileHistory& operator=(const FileHistory&) = delete;

    // The application's one timeline, on the user's preferences, the main loop and the system
    // clock; made on first use. Built in Views/Desktop/SharedInstances.cpp.
    static FileHistory& shared();

    // The entries, index 0 at the front.
    const std::vector<HistoryFile>& files() const { return files_; }
    // Counts the mutations since construction; every mutating call adds one.
    std::int64_t version() const { return version_; }
    // The entries by age group as of the last change (not refreshed when midnight passes).
    const std::vector<HistorySection>& groupedFiles() const { return groupedFiles_; }
    // The url of every entry, in timeline order.
    std::vector<std::filesystem::path> urls() const;

    // Stamps the document now: a new document enters at the front, a known one keeps its place;
    // its creation date is read again. Then drops entries beyond the first 100.
    void recordOpen(const std::filesystem::path& url);
    // Where the last document of a batch goes when it was known already.
    enum class LastOfBatch { keepsItsPlace, comesToTheFront };
    // recordOpen for each of urls in turn, as one change: observers hear of it once and the
    // timeline is saved once; with comesToTheFront the last of them then leads the timeline.
    // Nothing changes when urls is empty.
    void recordOpens(const std::vector<std::filesystem::path>& urls, PathForm form = PathForm::asGiven,
                     LastOfBatch last = LastOfBatch::keepsItsPlace);
    // Moves a known document that is not at the front to the front, stamped now; does nothing
    // (no version change, no save) otherwise.
    void promote(const std::filesystem::path& url);
    // Removes the document's entries; counts as a change even when there were none.
    void remove(const std::filesystem::path& url);
    // Removes every entry.
    void clear();

    // Writes a save that is still waiting for its delay now, so that quitting loses nothing.
    void flushPendingSave();
    // True while a save is waiting for its delay.
    bool savePending() const { return saveTask_.pending(); }

    // Emitted after a field has changed to a different value.
    sigc::signal<void(Field)>& changed() { return changed_; }

private:
    void load();
    void setFiles(std::vector<HistoryFile> files);
    void regroup();
    void finishChange();
    void save();

    Preferences& preferences_;
    Scheduler& scheduler_;
    WallClock& clock_;
    std::vector<HistoryFile> files_;
    // What the store held when this timeline last read or wrote it: the base of the next merge.
    std::map<std::string, Instant> stored_;
    std::int64_t version_ = 0;
    std::vector<HistorySection> groupedFiles_;
    ScheduledTask saveTask_;
    sigc::signal<void(Field)> changed_;
};

// The timeline's entries sorted into age groups relative to now, in the user's time zone: an entry
// belongs to the first group whose start its lastOpened reaches (today, the day before, the six
// days before that, the days up to 30 back); everything earlier is older, anything in the future
// is today. Empty groups are left out.
std::vector<HistorySection> groupHistoryFiles(const std::vector<HistoryFile>& files, Instant now);

// The timeline to store when this reader holds ours and the store holds stored, both front first,
// given what the store held when ours was last read or written (base, by entry id and lastOpened).
// A document in both keeps ours' place and the newer opening; one only in stored that base does
// not know as it is (another reader opened it since) joins before the first of ours opened earlier;
// one that base knows as it is and that one side no longer has was removed there, and stays
// removed. At most maximumEntries are kept.
std::vector<HistoryFile> mergeHistories(const std::vector<HistoryFile>& ours, const std::vector<HistoryFile>& stored,
                                        const std::map<std::string, Instant>& base);

// The birth time the file system records for the file at path, or nothing when it records none
// or the file cannot be examined.
std::optional<Instant> fileCreationDate(const std::filesystem::path& path);

}  // namespace inkwarden
