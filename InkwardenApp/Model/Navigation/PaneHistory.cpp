#include "InkwardenApp/Model/Navigation/PaneHistory.h"

namespace inkwarden {

void PaneHistory::visit(const std::filesystem::path& url, double leftAt) {
    if (!stops_.empty() && stops_[current_].url == url) return;
    if (!stops_.empty()) {
        stops_[current_].scrollFraction = leftAt;
        stops_.resize(current_ + 1);
    }
    stops_.push_back({url, 0});
    current_ = stops_.size() - 1;
}

std::optional<std::size_t> PaneHistory::nearest(int step, const Exists& exists) const {
    for (auto index = static_cast<long>(current_) + step; index >= 0 && index < static_cast<long>(stops_.size());
         index += step) {
        if (exists(stops_[static_cast<std::size_t>(index)].url)) return static_cast<std::size_t>(index);
    }
    return std::nullopt;
}

std::optional<PaneHistory::Stop> PaneHistory::moveTo(std::optional<std::size_t> index, double leftAt) {
    if (!index) return std::nullopt;
    stops_[current_].scrollFraction = leftAt;
    current_ = *index;
    return stops_[current_];
}

std::optional<PaneHistory::Stop> PaneHistory::back(double leftAt, const Exists& exists) {
    return moveTo(nearest(-1, exists), leftAt);
}

std::optional<PaneHistory::Stop> PaneHistory::forward(double leftAt, const Exists& exists) {
    return moveTo(nearest(1, exists), leftAt);
}

bool PaneHistory::canGoBack(const Exists& exists) const { return nearest(-1, exists).has_value(); }

bool PaneHistory::canGoForward(const Exists& exists) const { return nearest(1, exists).has_value(); }

}  // namespace inkwarden
