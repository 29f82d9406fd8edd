#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace inkwarden {

// The way one pane has come, for Back and Forward: the documents it showed in order, each with
// the place the reader left it at. Going back or forward leaves the current document at its place
// and returns the stop reached, whose place the pane restores; a document shown anew after going
// back drops the stops ahead, as browsers do. Stops whose file has gone are passed over.
class PaneHistory {
public:
    struct Stop {
        std::filesystem::path url;
        double scrollFraction = 0;  // where the reader left it: 0 the top, 1 the bottom
        bool operator==(const Stop&) const = default;
    };
    // Whether a stop's file is still there to be shown.
    using Exists = std::function<bool(const std::filesystem::path&)>;

    // The pane now shows url, the reader having left the document before at leftAt. Showing the
    // document already current changes nothing.
    void visit(const std::filesystem::path& url, double leftAt);
    // The nearest earlier stop whose file exists, made current, the current one left at leftAt;
    // nothing (and no change) when there is none.
    std::optional<Stop> back(double leftAt, const Exists& exists);
    // The nearest later stop whose file exists, likewise.
    std::optional<Stop> forward(double leftAt, const Exists& exists);
    // Whether back or forward would find a stop.
    bool canGoBack(const Exists& exists) const;
    bool canGoForward(const Exists& exists) const;
    // The stops in order and the index of the current one, for tests and the menu.
    const std::vector<Stop>& stops() const { return stops_; }
    std::size_t current() const { return current_; }

private:
    std::optional<std::size_t> nearest(int step, const Exists& exists) const;
    std::optional<Stop> moveTo(std::optional<std::size_t> index, double leftAt);

    std::vector<Stop> stops_;
    std::size_t current_ = 0;
};

}  // namespace inkwarden
