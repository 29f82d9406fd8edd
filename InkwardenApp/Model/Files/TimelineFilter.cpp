#include "InkwardenApp/Model/Files/TimelineFilter.h"

#include "InkwardenApp/Platform/DisplayText.h"

#include <glib.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace inkwarden {

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    return unicode.toUTF8String(out);
}

std::string folderName(const HistoryFile& entry) { return displayBaseName(entry.url.parent_path()); }

std::string folderPath(const HistoryFile& entry) {
    const std::filesystem::path folder = entry.url.parent_path();
    const std::filesystem::path home = g_get_home_dir();
    const std::filesystem::path inHome = folder.lexically_relative(home);
    if (home.is_absolute() && !inHome.empty() && *inHome.begin() != "..") {
        return inHome == "." ? std::string("~") : "~/" + displayName(inHome);
    }
    return displayName(folder);
}

bool timelineFilterMatches(const HistoryFile& entry, std::string_view loweredQuery) {
    return lowercased(entry.displayName()).find(loweredQuery) != std::string::npos
           || lowercased(folderPath(entry)).find(loweredQuery) != std::string::npos;
}

std::vector<HistoryFile> filteredFiles(const std::vector<HistoryFile>& files, std::string_view query) {
    std::vector<HistoryFile> matches;
    if (query.empty()) return matches;
    const std::string lowered = lowercased(query);
    for (const HistoryFile& entry : files) {
        if (timelineFilterMatches(entry, lowered)) matches.push_back(entry);
    }
    return matches;
}

std::vector<HistoryFile> visibleFiles(const std::vector<HistoryFile>& files, std::string_view query) {
    return query.empty() ? files : filteredFiles(files, query);
}

}  // namespace inkwarden
