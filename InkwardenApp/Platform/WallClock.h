#pragma once

#include <chrono>

namespace inkwarden {

// An absolute date and time, as the timeline stamps its entries.
using Instant = std::chrono::system_clock::time_point;

// The calendar clock. Unlike Scheduler::now() it may jump (the user sets the clock, the machine
// wakes from sleep); it is for stamping and for calendar days, never for measuring delays.
class WallClock {
public:
    virtual ~WallClock() = default;

    // The current date and time.
    virtual Instant now() const = 0;

    // The system's real-time clock.
    static WallClock& system();
};

// A clock that stands where the test puts it.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(Instant start = Instant{}) : now_(start) {}

    Instant now() const override { return now_; }
    // Moves the clock to instant (forward or back).
    void set(Instant instant) { now_ = instant; }
    // Moves the clock forward by delta.
    void advance(std::chrono::system_clock::duration delta) { now_ += delta; }

private:
    Instant now_;
};

}  // namespace inkwarden
