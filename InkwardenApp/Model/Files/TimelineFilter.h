#pragma once

#include "InkwardenApp/Model/Files/HistoryFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace inkwarden {

// The timeline's filter: which entries a typed text matches.

// text in Unicode's default lower case, the same in every locale.
std::string lowercased(std::string_view text);

// The name of the folder that holds the entry's file (the last component of its parent path).
std::string folderName(const HistoryFile& entry);

// The whole folder that holds the entry's file as a person reads it, the home folder as "~"
// ("~/src/pino/docs"): what a row's tooltip and its screen-reader label show, and the filter reads.
std::string folderPath(const HistoryFile& entry);

// True when the entry's display name or its folder path (folderPath) contains loweredQuery
// (already lowercased()), ignoring case: "pino" finds ~/src/pino/docs/api.md. Nothing else counts:
// not the extension that the display name drops, not the dates.
bool timelineFilterMatches(const HistoryFile& entry, std::string_view loweredQuery);

// The entries of files that query matches, in their order; none for an empty query. The query is
// not trimmed: a single space filters.
std::vector<HistoryFile> filteredFiles(const std::vector<HistoryFile>& files, std::string_view query);

// The rows the arrow keys and Return walk: files in stored order without a query, else the matches.
std::vector<HistoryFile> visibleFiles(const std::vector<HistoryFile>& files, std::string_view query);

}  // namespace inkwarden
