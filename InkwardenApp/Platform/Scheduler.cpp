/*
 * Implements the handle side of a delayed callback: the handle and the scheduler share one State,
 * and the handle marks it cancelled and calls its release hook at most once.
 */
#include "InkwardenApp/Platform/Scheduler.h"

#include <utility>

namespace inkwarden {

ScheduledTask::ScheduledTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

ScheduledTask::ScheduledTask(ScheduledTask&& other) noexcept : state_(std::move(other.state_)) {}

ScheduledTask& ScheduledTask::operator=(ScheduledTask&& other) noexcept {
    if (this != &other) {
        // The task this handle held is cancelled before it takes over other's, so the callback
        // that is assigned over never runs.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

ScheduledTask::~ScheduledTask() { cancel(); }

void ScheduledTask::cancel() {
    if (!state_) return;
    // Moving state_ out first leaves the handle empty, so a second cancel or the destructor
    // returns at once and release runs at most once.
    auto state = std::move(state_);
    if (state->cancelled || state->finished) return;
    state->cancelled = true;
    if (state->release) {
        auto release = std::move(state->release);
        release();
    }
}

bool ScheduledTask::pending() const { return state_ && !state_->cancelled && !state_->finished; }

}  // namespace inkwarden
