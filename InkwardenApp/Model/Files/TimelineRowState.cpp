#include "InkwardenApp/Model/Files/TimelineRowState.h"

namespace inkwarden {

TimelineRowState timelineRowState(const std::filesystem::path& url,
                                  const std::optional<std::filesystem::path>& primaryURL,
                                  const std::optional<std::filesystem::path>& splitURL, ActivePane activePane) {
    TimelineRowState state;
    state.isPrimary = primaryURL && primaryURL->native() == url.native();
    state.isSplit = splitURL && splitURL->native() == url.native();
    state.hasSplit = splitURL.has_value();
    state.isActive = state.hasSplit ? (state.isPrimary && activePane == ActivePane::primary)
                                          || (state.isSplit && activePane == ActivePane::split)
                                    : state.isPrimary;
    state.isOpen = state.isPrimary || state.isSplit;
    return state;
}

RowFill timelineRowFill(const TimelineRowState& state, bool isSelected, bool isHovered, bool suppressHover) {
    if (isSelected) return RowFill::selected;
    if (isHovered && (state.isOpen || suppressHover)) return RowFill::none;
    return isHovered ? RowFill::hovered : RowFill::none;
}

}  // namespace inkwarden
