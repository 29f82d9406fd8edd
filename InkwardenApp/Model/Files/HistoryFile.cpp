#include "InkwardenApp/Model/Files/HistoryFile.h"

#include "InkwardenApp/Platform/DisplayText.h"

namespace inkwarden {

std::string HistoryFile::displayName() const {
    std::string name = displayBaseName(url);
    if (name.ends_with(".md")) {
        name.resize(name.size() - 3);
    } else if (name.ends_with(".markdown")) {
        name.resize(name.size() - 9);
    }
    return name;
}

std::string_view title(HistoryGroup group) {
    switch (group) {
        case HistoryGroup::today: return "Today";
        case HistoryGroup::yesterday: return "Yesterday";
        case HistoryGroup::last7Days: return "Last 7 Days";
        case HistoryGroup::last30Days: return "Last 30 Days";
        case HistoryGroup::older: return "Older";
    }
    return "Older";
}

}  // namespace inkwarden
