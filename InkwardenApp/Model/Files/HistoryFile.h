#pragma once

#include "InkwardenApp/Platform/WallClock.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// One entry of the timeline.
struct HistoryFile {
    std::filesystem::path url;            // the document, normalised (see DocumentIdentity.h)
    Instant lastOpened;                   // when the entry was last recorded or promoted
    std::optional<Instant> creationDate;  // the file's birth time when last recorded, if known

    // The entry's identity: the path of url. Two entries are the same document when these agree.
    const std::string& id() const { return url.native(); }
    // The file name as displayed (see DisplayText.h), without one trailing ".md" or else ".markdown"
    // (case-sensitive).
    std::string displayName() const;

    bool operator==(const HistoryFile& other) const {
        return url.native() == other.url.native() && lastOpened == other.lastOpened
               && creationDate == other.creationDate;
    }
};

// The age groups of the timeline, in the order the sidebar shows them.
enum class HistoryGroup { today, yesterday, last7Days, last30Days, older };

inline constexpr std::array<HistoryGroup, 5> allHistoryGroups{HistoryGroup::today, HistoryGroup::yesterday,
                                                              HistoryGroup::last7Days, HistoryGroup::last30Days,
                                                              HistoryGroup::older};

// The group's title as the sidebar shows it: "Today", "Yesterday", "Last 7 Days", "Last 30 Days",
// "Older".
std::string_view title(HistoryGroup group);

}  // namespace inkwarden
