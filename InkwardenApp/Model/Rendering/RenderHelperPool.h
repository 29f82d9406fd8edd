#pragma once

#include "InkwardenApp/Model/Rendering/RenderEngine.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace inkwarden {

// Renders in helper processes (the program inkwarden-render-helper), each rendering one document
// at a time. A helper that rendered a long document keeps its heap for a while, and the next
// render goes to it first: a long document's next save renders three times faster there. A render that is stopped, or that uses up its processor time, ends by killing its
// helper, which frees its processor and memory at once; the next render starts a new helper. Up to
// maxHelpers renders run side by side, so one slow document holds up nobody else; more wait.
// Callable from any thread.
class RenderHelperPool final : public RenderEngine {
public:
    struct Options {
        std::filesystem::path executable;                // the helper program
        std::size_t maxHelpers = 3;                      // two panes, and one more to spare
        std::chrono::seconds cpuLimit{defaultCPULimit};  // processor time one render may use
        // How long a helper that keeps the heap of a large render waits for the next render before
        // it ends and gives the memory back; zero ends it at once.
        std::chrono::milliseconds largeHeapIdle{defaultLargeHeapIdle};
    };
    // A 10 MB document renders in under a second here; wide tables and the like that take a
    // hundred times longer are stopped well before they would have finished.
    static constexpr std::chrono::seconds defaultCPULimit{10};
    // Long enough to span the saves of someone editing a long document, short enough that a
    // document only read gives its render's memory back soon.
    static constexpr std::chrono::seconds defaultLargeHeapIdle{60};

    // The helper program of this build or installation: <prefix>/libexec/inkwarden/ for an
    // installed reader, else the program's own folder (the build tree); nothing when neither holds it.
    static std::optional<std::filesystem::path> locateHelper();

    // A pool that starts helpers from options.executable when renders arrive. Where a helper
    // cannot be started, renders run in this process instead, and the log says so once.
    explicit RenderHelperPool(Options options);
    // Stops the renders in progress and the waiting ones (their outcome is `stopped`), ends the
    // helpers and waits for them and for the pool's threads.
    ~RenderHelperPool() override;
    RenderHelperPool(const RenderHelperPool&) = delete;
    RenderHelperPool& operator=(const RenderHelperPool&) = delete;

    void render(std::shared_ptr<const std::string> text, std::stop_token stop,
                std::function<void(RenderOutcome)> done) override;

    // The process ids of the helpers alive now. For tests and diagnostics.
    std::vector<pid_t> helperProcesses() const;

private:
    struct Job {
        std::shared_ptr<const std::string> text;
        std::stop_token stop;
        std::function<void(RenderOutcome)> done;
    };
    class Helper;

    void runSlot();
    RenderOutcome run(Helper& helper, Job& job);
    RenderOutcome renderOnce(Helper& helper, const Job& job, bool& retryable);
    bool start(Helper& helper);
    void end(Helper& helper);

    const Options options_;
    std::vector<std::string> environment_;  // the helpers' environment, see helperEnvironment
    std::vector<char*> environmentPointers_;
    std::stop_source shutdown_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::thread> slots_;
    std::size_t waitingSlots_ = 0;
    std::size_t largeHeapsWaiting_ = 0;  // waiting slots whose helper keeps a large render's heap
    std::set<pid_t> helpers_;
    bool stopping_ = false;
    bool reportedStartFailure_ = false;
};

}  // namespace inkwarden
