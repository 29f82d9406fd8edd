#pragma once

#include "InkwardenApp/Platform/Scheduler.h"

namespace inkwarden {

// Scheduler on the default GLib main context: timers are timeout sources, posts are idle sources.
class MainLoopScheduler final : public Scheduler {
public:
    TimePoint now() const override;
    [[nodiscard]] ScheduledTask after(Duration delay, std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
};

}  // namespace inkwarden
