#pragma once

#include "InkwardenApp/Platform/Preferences.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace inkwarden {

// Preferences kept as one JSON object in a file (string values under string keys).
//
// Every change is written at once: under an exclusive lock on the directory the file is read
// again, the one changed key is applied to what it holds, and the result replaces the file through
// a temporary file that is flushed and renamed over it. A crash or a second process therefore never
// leaves a torn file, and two processes that change different keys both keep their change; for the
// same key the last writer wins, unless it merges with update(). Only a regular file of at most
// maximumBytes is read: anything else in its place (a FIFO, a link to a device, a directory) is
// reported, left untouched, and the program runs on defaults. A file that does not parse is kept aside as
// "<name>.corrupt" (or "<name>.corrupt.1", ".2", ... when that name is taken) before it is replaced,
// and reads as empty until then. Values that are not strings are kept in the file but not reported.
class FilePreferences final : public Preferences {
public:
    // Far beyond a hundred timeline entries of the longest paths.
    static constexpr std::size_t maximumBytes = 16 * 1024 * 1024;

    // Reads file when it exists; never creates or changes anything until the first write.
    explicit FilePreferences(std::filesystem::path file);

    std::optional<std::string> string(const std::string& key) const override;
    // A write that fails (a full disk, a read-only folder) keeps the value in memory and tries it
    // again with the next write; the log says why once, not at every attempt, until a write works.
    void setString(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    bool update(const std::string& key, const Merge& merge) override;
    // Writes the value to "<name>.<key>.corrupt" beside the file (".1", ".2", ... appended when
    // that name holds other bytes); an existing copy is never replaced.
    std::optional<std::string> keepAside(const std::string& key) override;

    const std::filesystem::path& file() const { return file_; }

private:
    // Stores the values with the changes not stored yet; false when that failed.
    bool write();

    std::filesystem::path file_;
    nlohmann::json values_;
    // Changes that no write has stored yet, each applied to the value stored when it is written.
    std::map<std::string, Merge> unsaved_;
    bool failureReported_ = false;
};

}  // namespace inkwarden
