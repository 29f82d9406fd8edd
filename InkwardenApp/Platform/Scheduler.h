#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace inkwarden {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// Handle of one delayed callback. Cancelling it, assigning over it or destroying it guarantees that
// the callback never runs; a handle is used on the interface thread only.
class ScheduledTask {
public:
    // Shared by the handle and the scheduler that will run the callback.
    struct State {
        bool cancelled = false;
        bool finished = false;
        std::function<void()> release;  // frees the scheduler's resources for a cancelled task
    };

    ScheduledTask() = default;
    explicit ScheduledTask(std::shared_ptr<State> state);
    ScheduledTask(ScheduledTask&& other) noexcept;
    ScheduledTask& operator=(ScheduledTask&& other) noexcept;
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;
    ~ScheduledTask();

    // Makes sure the callback never runs; harmless when it already ran or was cancelled.
    void cancel();
    // True while the callback has neither run nor been cancelled.
    bool pending() const;

private:
    std::shared_ptr<State> state_;
};

// The interface thread's clock and timers. Production code uses the GLib main loop (main());
// tests use VirtualScheduler and move time by hand.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // The current instant on a monotonic clock.
    virtual TimePoint now() const = 0;
    // Runs fn on the interface thread once delay has passed, unless the returned handle is
    // cancelled or destroyed first.
    [[nodiscard]] virtual ScheduledTask after(Duration delay, std::function<void()> fn) = 0;
    // Runs fn on the interface thread soon; callable from any thread. Never runs fn inline.
    virtual void post(std::function<void()> fn) = 0;

    // The production scheduler on the default GLib main context.
    static Scheduler& main();
};

}  // namespace inkwarden
