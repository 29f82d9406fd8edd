#pragma once

#include "InkwardenApp/Model/Navigation/NavigationState.h"
#include "InkwardenApp/Platform/Scheduler.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace inkwarden {

// What checking one handed argument found: the document it names, or why it names none.
struct HandedDocument {
    std::optional<std::filesystem::path> document;  // normalised; none when the argument is skipped
    std::string problem;                            // set when document is none
};

// The documents handed in from outside while the window runs (a second start's command line,
// the desktop's Open), however many there are. Each argument is checked as the command line
// checks it; the check reads the file system, so for thousands of files it runs in slices of at
// most sliceBudget on the interface thread with a pause between them, in which input and drawing
// go on. The readable documents of a hand-over then open together (NavigationState::openAll):
// recorded in order in one timeline change, the last one shown. Skipped arguments are logged.
// Hand-overs open in the order they arrive. Interface-thread only.
class DocumentHandover {
public:
    using Check =
        std::function<HandedDocument(const std::string& argument, const std::filesystem::path& workingDirectory)>;

    // A slice stops once it has taken this long, well inside a 60 Hz frame, so the window keeps
    // drawing while a large hand-over is checked.
    static constexpr Duration sliceBudget = std::chrono::milliseconds(4);
    // Long enough that the main loop polls and draws between slices: a slice due at once would run
    // at default priority again before GTK's redraw, which waits on lower priorities.
    static constexpr Duration slicePause = std::chrono::milliseconds(1);
    // Skipped arguments logged one by one per hand-over; the rest are counted in one line, so that a
    // hundred thousand missing files do not become a hundred thousand log lines.
    static constexpr std::size_t reportedSkips = 20;

    // check defaults to the command line's own (checkHandedArgument).
    DocumentHandover(NavigationState& navigation, Scheduler& scheduler, Check check = {});
    ~DocumentHandover();
    DocumentHandover(const DocumentHandover&) = delete;
    DocumentHandover& operator=(const DocumentHandover&) = delete;

    // Checks arguments (paths, relative ones against workingDirectory, or file: URIs) and opens the
    // readable ones; done runs once they are open, or skipped. As much as fits into one slice is
    // checked before this returns, so one or a few files open at once.
    void hand(std::vector<std::string> arguments, std::filesystem::path workingDirectory,
              std::function<void()> done = {});
    // Checks and opens everything still waiting, now; for quitting, so that no handed file is lost.
    void finish();
    // True while arguments wait to be checked.
    bool pending() const { return !batches_.empty(); }

private:
    struct Batch {
        std::vector<std::string> arguments;
        std::filesystem::path workingDirectory;
        std::function<void()> done;
        std::size_t next = 0;
        std::vector<std::filesystem::path> documents;
        std::size_t skipped = 0;
    };

    void runSlice();
    void checkNext(Batch& batch);
    void complete();

    NavigationState& navigation_;
    Scheduler& scheduler_;
    Check check_;
    std::deque<Batch> batches_;
    ScheduledTask nextSlice_;
    bool slicing_ = false;
};

// The command line's check of one argument (commandLineProblem, commandLineDocuments).
HandedDocument checkHandedArgument(const std::string& argument, const std::filesystem::path& workingDirectory);

}  // namespace inkwarden
