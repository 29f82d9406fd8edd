#include "InkwardenApp/Platform/FilePreferences.h"

#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Paths.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace inkwarden {

namespace {

const Log log{"Preferences"};

std::string errorText(int error) { return g_strerror(error); }

struct StoredFile {
    enum class Status { missing, parsed, corrupt, unreadable };
    Status status = Status::missing;
    nlohmann::json object = nlohmann::json::object();
    std::string problem;  // why an unreadable file could not be read
};

StoredFile readPreferencesFile(int directory, const std::string& name) {
    StoredFile stored;
    StoredFileRead read = readStoredFile(directory, name, FilePreferences::maximumBytes);
    switch (read.status) {
        case StoredFileRead::Status::read: break;
        case StoredFileRead::Status::missing: return stored;
        case StoredFileRead::Status::notRegular:
        case StoredFileRead::Status::tooLarge:
        case StoredFileRead::Status::unreadable:
            stored.status = StoredFile::Status::unreadable;
            stored.problem = read.problem();
            return stored;
    }
    auto parsed = nlohmann::json::parse(read.bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        stored.status = StoredFile::Status::corrupt;
        return stored;
    }
    stored.status = StoredFile::Status::parsed;
    stored.object = std::move(parsed);
    return stored;
}

// The value of key in object, when it is a string.
std::optional<std::string> stringValue(const nlohmann::json& object, const std::string& key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void apply(nlohmann::json& object, const std::string& key, const Preferences::Merge& merge) {
    if (auto merged = merge(stringValue(object, key))) {
        object[key] = std::move(*merged);
    } else {
        object.erase(key);
    }
}

// Renames name to the first free one of "<name>.corrupt", "<name>.corrupt.1", ... without ever
// replacing an existing file; returns the new name, or nothing (errno set) when that failed.
std::optional<std::string> moveAside(int directory, const std::string& name) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
        std::string target = name + ".corrupt";
        if (attempt > 0) target.append(".").append(std::to_string(attempt));
        if (::renameat2(directory, name.c_str(), directory, target.c_str(), RENAME_NOREPLACE) == 0) {
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // File systems without RENAME_NOREPLACE: a hard link also refuses to replace a name.
        if (::linkat(directory, name.c_str(), directory, target.c_str(), 0) == 0) {
            ::unlinkat(directory, name.c_str(), 0);
            return target;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

// Removes temporary files that a write interrupted by a crash left behind. Runs under the
// directory lock, so no other writer has a temporary file in flight.
void removeLeftoverTemporaryFiles(const std::filesystem::path& directory, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) std::filesystem::remove(entry.path(), error);
    }
}

// The file that writes go to: a symbolic link (a dotfile manager's, say) is written through, not
// replaced by a plain file.
std::filesystem::path writeTarget(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) return file;
    auto resolved = std::filesystem::weakly_canonical(file, error);
    return error ? file : resolved;
}

}  // namespace

FilePreferences::FilePreferences(std::filesystem::path file) : file_(std::move(file)) {
    auto target = writeTarget(file_);
    FileDescriptor directory(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const StoredFile stored =
        directory.get() < 0 ? StoredFile{} : readPreferencesFile(directory.get(), target.filename().string());
    switch (stored.status) {
        case StoredFile::Status::parsed: values_ = stored.object; break;
        case StoredFile::Status::missing: values_ = nlohmann::json::object(); break;
        case StoredFile::Status::corrupt:
            log.notice("Preferences file " + target.string() + " does not parse; using defaults");
            values_ = nlohmann::json::object();
            break;
        case StoredFile::Status::unreadable:
            // Said once: every write finds it the same and keeps its change in memory.
            log.error("Could not read preferences " + target.string() + ": " + stored.problem
                      + "; it is left as it is, and changes are kept for this session only");
            failureReported_ = true;
            values_ = nlohmann::json::object();
            break;
    }
}

std::optional<std::string> FilePreferences::string(const std::string& key) const { return stringValue(values_, key); }

void FilePreferences::setString(const std::string& key, const std::string& value) {
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
        log.error("Preference " + key + " is not valid UTF-8; its invalid bytes are stored as U+FFFD");
    }
    update(key, [value](const std::optional<std::string>&) { return value; });
}

void FilePreferences::remove(const std::string& key) {
    update(key, [](const std::optional<std::string>&) { return std::optional<std::string>(); });
}

bool FilePreferences::update(const std::string& key, const Merge& merge) {
    apply(values_, key, merge);
    // A newer change of the key supersedes one still unsaved: it was made from the newer state.
    unsaved_[key] = merge;
    return write();
}

bool FilePreferences::write() {
    const auto target = writeTarget(file_);
    const auto directoryPath = target.parent_path();
    const std::string name = target.filename().string();
    auto fail = [&](const std::string& why) {
        if (!failureReported_) {
            failureReported_ = true;
            log.error("Could not save preferences to " + target.string() + ": " + why
                      + "; changes are kept for this session and saved once that works again");
        }
        return false;
    };
    auto failWithError = [&](const std::string& what, int error) { return fail(what + ": " + errorText(error)); };

    // The error of the step that failed: a folder that could not be made (a read-only home) is
    // why it cannot be opened afterwards.
    std::error_code createError;
    std::filesystem::create_directories(directoryPath, createError);
    if (createError) return fail("cannot create its directory: " + createError.message());
    FileDescriptor directory(::open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return failWithError("cannot open its directory", errno);
    // One writer at a time across processes: the read-merge-replace below must not interleave.
    while (::flock(directory.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failWithError("cannot lock its directory", errno);
    }

    StoredFile stored = readPreferencesFile(directory.get(), name);
    switch (stored.status) {
        case StoredFile::Status::missing:
        case StoredFile::Status::parsed: break;
        case StoredFile::Status::unreadable:
            // Replacing a file we could not read would lose whatever it holds.
            return fail("the existing file cannot be read: " + stored.problem);
        case StoredFile::Status::corrupt: {
            auto keptAs = moveAside(directory.get(), name);
            if (!keptAs) return failWithError("cannot keep the unparsable file aside", errno);
            log.notice("Kept unparsable preferences file as " + (directoryPath / *keptAs).string());
            break;
        }
    }
    // Besides this change, the ones that earlier writes could not store.
    for (const auto& [unsavedKey, merge] : unsaved_) apply(stored.object, unsavedKey, merge);

    const std::string temporaryPrefix = name + ".tmp-";
    removeLeftoverTemporaryFiles(directoryPath, temporaryPrefix);
    std::string temporaryPath = (directoryPath / (temporaryPrefix + "XXXXXX")).string();
    FileDescriptor temporary(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (temporary.get() < 0) return failWithError("cannot create a temporary file", errno);
    const std::string text = stored.object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    int error = 0;
    if (!writeAll(temporary.get(), text) || ::fsync(temporary.get()) != 0) error = errno;
    if (const int closeError = temporary.close(); error == 0) error = closeError;
    if (error == 0 && ::rename(temporaryPath.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporaryPath.c_str());
        return failWithError("cannot write it", error);
    }
    // The rename is durable only once the directory itself reaches the disk.
    ::fsync(directory.get());
    values_ = std::move(stored.object);
    unsaved_.clear();
    if (failureReported_) log.notice("Preferences are saved again to " + target.string());
    failureReported_ = false;
    return true;
}

std::optional<std::string> FilePreferences::keepAside(const std::string& key) {
    const auto value = string(key);
    if (!value) return std::nullopt;
    const auto target = writeTarget(file_);
    std::error_code createError;
    std::filesystem::create_directories(target.parent_path(), createError);
    const std::string base = target.string() + "." + key + ".corrupt";
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string name = attempt == 0 ? base : base + "." + std::to_string(attempt);
        FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno != EEXIST) break;
            // The same bytes kept at an earlier start: one copy is enough.
            const StoredFileRead existing = readStoredFile(AT_FDCWD, name, value->size());
            if (existing.status == StoredFileRead::Status::read && existing.bytes == *value) return name;
            continue;
        }
        int error = 0;
        if (!writeAll(fd.get(), *value) || ::fsync(fd.get()) != 0) error = errno;
        if (const int closeError = fd.close(); error == 0) error = closeError;
        if (error == 0) return name;
        ::unlink(name.c_str());
        log.error("Could not keep preference " + key + " aside in " + name + ": " + errorText(error));
        return std::nullopt;
    }
    log.error("Could not keep preference " + key + " aside beside " + target.string() + ": " + errorText(errno));
    return std::nullopt;
}

}  // namespace inkwarden
