#pragma once

#include "InkwardenApp/Platform/Scheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace inkwarden {

// Virtual time for tests: the clock stands still until the test advances it, so every delay is
// tested exactly and nothing sleeps. The thread that calls advance() plays the interface thread.
class VirtualScheduler final : public Scheduler {
public:
    TimePoint now() const override;
    [[nodiscard]] ScheduledTask after(Duration delay, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;

    // Moves the clock forward by delta, running every timer that falls due on the way in order of
    // due time (ties in order of scheduling), each at its own instant, and every posted callback.
    void advance(Duration delta);
    // Moves the clock forward by delta without running anything, as work on the interface thread
    // that takes that long does: timers that fall due meanwhile run at the next advance().
    void spend(Duration delta);
    // Runs posted callbacks, and those they post, until none is left; returns how many ran.
    std::size_t runPosted();
    // Runs posted callbacks as they arrive from other threads until pred holds or timeout passes
    // in real time; returns pred's final value. For tests that involve a worker thread.
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Timers that have neither run nor been cancelled.
    std::size_t pendingTimers() const;

private:
    struct Timer {
        std::shared_ptr<ScheduledTask::State> state;
        std::function<void()> fn;
    };

    TimePoint now_{std::chrono::hours(1)};
    std::uint64_t sequence_ = 0;
    std::map<std::pair<TimePoint, std::uint64_t>, Timer> timers_;

    std::mutex postedMutex_;
    std::condition_variable postedArrived_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace inkwarden
