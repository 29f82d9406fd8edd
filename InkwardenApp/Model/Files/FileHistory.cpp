#include "InkwardenApp/Model/Files/FileHistory.h"

#include "InkwardenApp/Model/Files/DocumentIdentity.h"
#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Model/Files/LocalCalendar.h"
#include "InkwardenApp/Platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace inkwarden {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

const Log log{"FileHistory"};

// Stored instants count seconds, with fraction, from 2001-01-01 00:00:00 UTC, which lies this
// many seconds after the Unix epoch.
constexpr std::int64_t referenceDateUnixSeconds = 978307200;

// Beyond this the stored number, counted from 2001, would overflow the nanosecond clock, which
// reaches about 292 years either side of 1970.
constexpr double largestStoredSeconds = 8.0e9;

const Instant referenceDate{duration_cast<Instant::duration>(seconds(referenceDateUnixSeconds))};

nlohmann::ordered_json storedSeconds(Instant instant) {
    const double value = duration<double>(instant - referenceDate).count();
    // Whole seconds are written without a fraction ("700000000", not "700000000.0"), which is
    // how these values have always been written; either form reads back the same.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// Any number reads as an instant: one beyond what the clock can hold is taken as the nearest it
// can, so that a single odd stamp cannot make the whole timeline unreadable.
Instant instantFromStoredSeconds(double value) {
    const double held = std::clamp(value, -largestStoredSeconds, largestStoredSeconds);
    return referenceDate + duration_cast<Instant::duration>(duration<double>(held));
}

// Entries name local documents by their normalised absolute path. An entry stored under an
// address that names no local file (another scheme, another host, a relative reference) keeps
// that address, unchanged, as its name: it stays in the timeline, is written back as it came,
// and opening it finds no file.
fs::path entryName(const fs::path& url) { return url.is_absolute() ? normalizedDocumentPath(url) : url; }

std::string storedURL(const fs::path& url) { return url.is_absolute() ? fileURLString(url) : url.native(); }

std::string encodeHistory(const std::vector<HistoryFile>& files) {
    auto entries = nlohmann::ordered_json::array();
    for (const HistoryFile& file : files) {
        nlohmann::ordered_json entry;
        entry["url"] = storedURL(file.url);
        entry["openedAt"] = storedSeconds(file.lastOpened);
        if (file.creationDate) entry["creationDate"] = storedSeconds(*file.creationDate);
        entries.push_back(std::move(entry));
    }
    return entries.dump();
}

std::optional<Instant> storedInstant(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return instantFromStoredSeconds(value.get<double>());
}

// The path of a file URL, or the address itself for any other string that parses as a URL.
std::optional<fs::path> storedEntryName(const std::string& url) {
    if (auto path = pathFromFileURL(url)) return path;
    if (parsesAsURL(url)) return fs::path(url);
    return std::nullopt;
}

// The stored entries as written, or nothing when the value is not exactly the stored form: an
// array of objects with a "url" string that parses as a URL, a number "openedAt" and an optional
// (absent or null) number "creationDate". Other members are ignored.
std::optional<std::vector<HistoryFile>> decodeHistory(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<HistoryFile> entries;
    entries.reserve(json.size());
    for (const auto& object : json) {
        if (!object.is_object()) return std::nullopt;
        const auto url = object.find("url");
        const auto openedAt = object.find("openedAt");
        if (url == object.end() || openedAt == object.end() || !url->is_string()) return std::nullopt;
        auto path = storedEntryName(url->get_ref<const std::string&>());
        auto lastOpened = storedInstant(*openedAt);
        if (!path || !lastOpened) return std::nullopt;
        std::optional<Instant> creationDate;
        if (const auto created = object.find("creationDate"); created != object.end() && !created->is_null()) {
            creationDate = storedInstant(*created);
            if (!creationDate) return std::nullopt;
        }
        entries.push_back(HistoryFile{std::move(*path), *lastOpened, creationDate});
    }
    return entries;
}

std::map<std::string, Instant> stampsOf(const std::vector<HistoryFile>& files) {
    std::map<std::string, Instant> stamps;
    for (const HistoryFile& file : files) stamps.emplace(file.id(), file.lastOpened);
    return stamps;
}

// The stored entries, normalised and without repeats; nothing when the value is unreadable.
std::optional<std::vector<HistoryFile>> storedHistory(const std::string& text) {
    auto decoded = decodeHistory(text);
    if (!decoded) return std::nullopt;
    std::set<std::string> seen;
    std::vector<HistoryFile> files;
    files.reserve(decoded->size());
    for (HistoryFile& entry : *decoded) {
        entry.url = entryName(entry.url);
        if (seen.insert(entry.url.native()).second) files.push_back(std::move(entry));
    }
    return files;
}

}  // namespace

std::vector<HistoryFile> mergeHistories(const std::vector<HistoryFile>& ours, const std::vector<HistoryFile>& stored,
                                        const std::map<std::string, Instant>& base) {
    auto unchangedSinceBase = [&](const HistoryFile& file) {
        const auto known = base.find(file.id());
        return known != base.end() && known->second == file.lastOpened;
    };
    std::map<std::string, const HistoryFile*> storedByID;
    for (const HistoryFile& file : stored) storedByID.emplace(file.id(), &file);
    std::set<std::string> oursIDs;
    std::vector<HistoryFile> merged;
    merged.reserve(ours.size() + stored.size());
    for (const HistoryFile& file : ours) {
        oursIDs.insert(file.id());
        const auto theirs = storedByID.find(file.id());
        if (theirs == storedByID.end()) {
            if (!unchangedSinceBase(file)) merged.push_back(file);
        } else {
            merged.push_back(theirs->second->lastOpened > file.lastOpened ? *theirs->second : file);
        }
    }
    std::size_t insertAfter = 0;
    for (const HistoryFile& file : stored) {
        if (oursIDs.contains(file.id()) || unchangedSinceBase(file)) continue;
        auto position = std::find_if(merged.begin() + static_cast<std::ptrdiff_t>(insertAfter), merged.end(),
                                     [&](const HistoryFile& entry) { return entry.lastOpened < file.lastOpened; });
        insertAfter = static_cast<std::size_t>(position - merged.begin()) + 1;
        merged.insert(position, file);
    }
    if (merged.size() > FileHistory::maximumEntries) merged.resize(FileHistory::maximumEntries);
    return merged;
}

std::optional<Instant> fileCreationDate(const fs::path& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0) return std::nullopt;
    // File systems without birth times (ext3, many network mounts) leave the bit clear.
    if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    return Instant(
        duration_cast<Instant::duration>(seconds(info.stx_btime.tv_sec) + nanoseconds(info.stx_btime.tv_nsec)));
}

std::vector<HistorySection> groupHistoryFiles(const std::vector<HistoryFile>& files, Instant now) {
    const Instant today = startOfLocalDay(now);
    const std::array<std::pair<HistoryGroup, Instant>, 4> starts{{
        {HistoryGroup::today, today},
        {HistoryGroup::yesterday, startOfLocalDay(now, -1)},
        {HistoryGroup::last7Days, startOfLocalDay(now, -7)},
        {HistoryGroup::last30Days, startOfLocalDay(now, -30)},
    }};
    std::array<std::vector<HistoryFile>, allHistoryGroups.size()> members;
    for (const HistoryFile& file : files) {
        HistoryGroup group = HistoryGroup::older;
        for (const auto& [candidate, start] : starts) {
            if (file.lastOpened >= start) {
                group = candidate;
                break;
            }
        }
        members[static_cast<std::size_t>(group)].push_back(file);
    }
    std::vector<HistorySection> sections;
    for (HistoryGroup group : allHistoryGroups) {
        auto& groupFiles = members[static_cast<std::size_t>(group)];
        if (!groupFiles.empty()) sections.push_back(HistorySection{group, std::move(groupFiles)});
    }
    return sections;
}

FileHistory::FileHistory(Preferences& preferences, Scheduler& scheduler, WallClock& clock)
    : preferences_(preferences), scheduler_(scheduler), clock_(clock) {
    load();
    groupedFiles_ = groupHistoryFiles(files_, clock_.now());
}

std::vector<fs::path> FileHistory::urls() const {
    std::vector<fs::path> result;
    result.reserve(files_.size());
    for (const HistoryFile& file : files_) result.push_back(file.url);
    return result;
}

void FileHistory::recordOpen(const fs::path& url) {
    const fs::path normal = entryName(url);
    HistoryFile entry{normal, clock_.now(), normal.is_absolute() ? fileCreationDate(normal) : std::nullopt};
    std::vector<HistoryFile> files = files_;
    auto found =
        std::find_if(files.begin(), files.end(), [&](const HistoryFile& file) { return file.id() == normal.native(); });
    if (found == files.end()) {
        files.insert(files.begin(), std::move(entry));
    } else {
        *found = std::move(entry);
    }
    if (files.size() > maximumEntries) files.resize(maximumEntries);
    setFiles(std::move(files));
    finishChange();
}

void FileHistory::recordOpens(const std::vector<fs::path>& urls, PathForm form, LastOfBatch last) {
    if (urls.empty()) return;
    const Instant now = clock_.now();
    // The batch may name thousands of documents, so finding an entry must not cost a walk of the
    // timeline for each: a known document is found by its name, and new ones enter a deque.
    std::deque<HistoryFile> files(files_.begin(), files_.end());
    std::unordered_set<std::string> present;
    for (const HistoryFile& file : files) present.insert(file.id());
    std::string lastID;
    for (const fs::path& url : urls) {
        // Normalising reads the file system, several calls for each document.
        fs::path normal = form == PathForm::normalized ? url : entryName(url);
        lastID = normal.native();
        if (present.contains(normal.native())) {
            const auto found = std::find_if(files.begin(), files.end(),
                                            [&](const HistoryFile& file) { return file.id() == normal.native(); });
            found->lastOpened = now;
        } else {
            present.insert(normal.native());
            files.push_front(HistoryFile{std::move(normal), now, std::nullopt});
        }
        // Dropped here, not at the end, as recordOpen would: a document pushed out and then named
        // again enters at the front instead of keeping its old place.
        if (files.size() > maximumEntries) {
            present.erase(files.back().id());
            files.pop_back();
        }
    }
    if (last == LastOfBatch::comesToTheFront) {
        const auto found =
            std::find_if(files.begin(), files.end(), [&](const HistoryFile& file) { return file.id() == lastID; });
        if (found != files.end()) std::rotate(files.begin(), found, found + 1);
    }
    // Read once for each entry stamped now that stays, rather than for every document named (an
    // entry stamped at this same instant before the batch is read again, which does no harm).
    for (HistoryFile& file : files) {
        if (file.lastOpened == now) {
            file.creationDate = file.url.is_absolute() ? fileCreationDate(file.url) : std::nullopt;
        }
    }
    setFiles(std::vector<HistoryFile>(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end())));
    finishChange();
}

void FileHistory::promote(const fs::path& url) {
    const fs::path normal = entryName(url);
    auto found = std::find_if(files_.begin(), files_.end(),
                              [&](const HistoryFile& file) { return file.id() == normal.native(); });
    if (found == files_.end() || found == files_.begin()) return;
    HistoryFile entry{normal, clock_.now(), found->creationDate};
    std::vector<HistoryFile> files = files_;
    files.erase(files.begin() + (found - files_.begin()));
    files.insert(files.begin(), std::move(entry));
    setFiles(std::move(files));
    finishChange();
}

void FileHistory::remove(const fs::path& url) {
    const fs::path normal = entryName(url);
    std::vector<HistoryFile> files = files_;
    std::erase_if(files, [&](const HistoryFile& file) { return file.id() == normal.native(); });
    setFiles(std::move(files));
    finishChange();
}

void FileHistory::clear() {
    setFiles({});
    finishChange();
}

void FileHistory::flushPendingSave() {
    if (!saveTask_.pending()) return;
    saveTask_.cancel();
    save();
}

void FileHistory::load() {
    const auto stored = preferences_.string(std::string(preferenceKey));
    if (!stored) return;
    auto decoded = storedHistory(*stored);
    if (!decoded) {
        // The next change writes the (empty) timeline over the stored value, so its bytes go
        // aside first, where a person or a later version can still recover them.
        const auto keptAt = preferences_.keepAside(std::string(preferenceKey));
        log.notice("The stored timeline could not be read; starting with an empty timeline; "
                   + (keptAt ? "its bytes are kept in " + *keptAt : std::string("its bytes could not be kept aside")));
        return;
    }
    stored_ = stampsOf(*decoded);
    files_ = std::move(*decoded);
}

void FileHistory::setFiles(std::vector<HistoryFile> files) {
    if (files == files_) return;
    files_ = std::move(files);
    changed_.emit(Field::files);
}

void FileHistory::regroup() {
    auto grouped = groupHistoryFiles(files_, clock_.now());
    if (grouped == groupedFiles_) return;
    groupedFiles_ = std::move(grouped);
    changed_.emit(Field::groupedFiles);
}

void FileHistory::finishChange() {
    ++version_;
    // Regrouped before version is announced, so that its observers read a grouping of the new files.
    regroup();
    changed_.emit(Field::version);
    // Replacing the handle cancels the previous save, so a burst of changes writes once, a
    // delay after the last of them. The task dies with this object, so it never outlives it.
    saveTask_ = scheduler_.after(saveDelay, [this] { save(); });
}

void FileHistory::save() {
    const std::string key(preferenceKey);
    const bool durable =
        preferences_.update(key, [ours = files_, base = stored_](const std::optional<std::string>& stored) {
            const auto theirs = stored ? storedHistory(*stored) : std::nullopt;
            return std::optional(encodeHistory(mergeHistories(ours, theirs.value_or(std::vector<HistoryFile>{}), base)));
        });
    // What the store holds now. After a write that failed it still holds what it held before:
    // the entries only this process has added since are not in it, and must not read as removed
    // by another process when a later write merges with it.
    if (!durable) return;
    if (const auto now = preferences_.string(key))
        stored_ = stampsOf(storedHistory(*now).value_or(std::vector<HistoryFile>{}));
}

}  // namespace inkwarden
