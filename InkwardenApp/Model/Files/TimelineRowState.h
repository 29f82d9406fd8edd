#pragma once

#include "InkwardenApp/Model/Navigation/NavigationState.h"

#include <filesystem>
#include <optional>

namespace inkwarden {

// Where one timeline entry stands against the window's panes, from which its row draws its bar,
// badges, name brightness and hover fill.
struct TimelineRowState {
    bool isPrimary = false;  // the primary pane shows the entry
    bool isSplit = false;    // the split pane shows it
    bool hasSplit = false;   // a split pane with a document is shown: the row shows badges
    bool isActive = false;   // the active pane shows it (without a split: the primary pane)
    bool isOpen = false;     // some pane shows it

    bool operator==(const TimelineRowState&) const = default;
};

// The state of the row of the document at url; splitURL is none while the split pane is hidden
// or empty. All three are normalised paths (normalizedDocumentPath): the timeline and the
// navigation state store them so, and a hundred rows cannot afford to resolve links on every change.
TimelineRowState timelineRowState(const std::filesystem::path& url,
                                  const std::optional<std::filesystem::path>& primaryURL,
                                  const std::optional<std::filesystem::path>& splitURL, ActivePane activePane);

// The row's background, the first that holds: the keyboard selection, nothing under the pointer
// for an open document or while hover is paused, the hover fill, nothing.
enum class RowFill { none, selected, hovered };
RowFill timelineRowFill(const TimelineRowState& state, bool isSelected, bool isHovered, bool suppressHover);

}  // namespace inkwarden
