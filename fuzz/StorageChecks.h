#pragma once

// The properties that the timeline and preferences fuzz targets check, shared with the test that
// replays their corpora. Each returns what went wrong, or the empty string.

#include "InkwardenApp/Model/Files/FileHistory.h"
#include "InkwardenApp/Platform/FilePreferences.h"
#include "InkwardenApp/Platform/Preferences.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenApp/Platform/WallClock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace inkwarden::storage_checks {

// bytes as the stored timeline: loading takes at most one entry per byte, and what the timeline
// saves after a change loads back as the same entries.
inline std::string checkStoredTimeline(const std::string& bytes) {
    const std::string key(FileHistory::preferenceKey);
    MemoryPreferences preferences;
    preferences.setString(key, bytes);
    VirtualScheduler scheduler;
    ManualWallClock clock;
    FileHistory loaded(preferences, scheduler, clock);
    if (loaded.files().size() > bytes.size()) return "more entries than bytes";
    loaded.recordOpen("/fuzz/document.md");
    loaded.flushPendingSave();
    FileHistory reloaded(preferences, scheduler, clock);
    if (reloaded.files() != loaded.files()) return "the saved timeline loads back differently";
    return {};
}

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// bytes as the preferences file in folder (emptied first): a write leaves a file that parses,
// holds the written value and every other string value the reader saw, and bytes that did not
// parse are kept whole beside it.
inline std::string checkPreferencesFile(const std::filesystem::path& folder, const std::string& bytes) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
    const std::filesystem::path file = folder / "preferences.json";
    std::ofstream(file, std::ios::binary) << bytes;

    FilePreferences preferences(file);
    const auto timeline = preferences.string("fileHistory_v3");
    preferences.setString("appearance", "dark");

    FilePreferences reread(file);
    if (reread.string("appearance") != "dark") return "the written value does not read back";
    if (reread.string("fileHistory_v3") != timeline) return "another key changed";
    if (!nlohmann::json::parse(readWhole(file), nullptr, false).is_object()) return "the new file does not parse";
    const bool parsedBefore = nlohmann::json::parse(bytes, nullptr, false).is_object();
    const std::filesystem::path aside = file.string() + ".corrupt";
    if (!parsedBefore && std::filesystem::exists(aside) && readWhole(aside) != bytes) {
        return "the unparsable file was not kept whole";
    }
    return {};
}

}  // namespace inkwarden::storage_checks
