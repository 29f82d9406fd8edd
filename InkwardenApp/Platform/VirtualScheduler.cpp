/*
 * Keeps timers in a map ordered by due time and then by a sequence number, so ties run in
 * scheduling order; posted callbacks sit in a mutex-guarded deque because other threads may post.
 * advance takes timers off the front one at a time, sets the clock to each one's due time and
 * drains posted callbacks around each.
 */
#include "InkwardenApp/Platform/VirtualScheduler.h"

#include <utility>

namespace inkwarden {

TimePoint VirtualScheduler::now() const { return now_; }

ScheduledTask VirtualScheduler::after(Duration delay, std::function<void()> fn) {
    auto state = std::make_shared<ScheduledTask::State>();
    // A negative delay is clamped to zero: the timer is due now and runs at the next advance,
    // never inline.
    if (delay < Duration::zero()) delay = Duration::zero();
    timers_.emplace(std::make_pair(now_ + delay, sequence_++), Timer{state, std::move(fn)});
    return ScheduledTask(state);
}

void VirtualScheduler::post(std::function<void()> fn) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(fn));
    }
    postedArrived_.notify_all();
}

void VirtualScheduler::advance(Duration delta) {
    const TimePoint target = now_ + delta;
    runPosted();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        // Extracting the node before calling fn lets the callback add or cancel timers safely; one
        // it adds that falls due by target runs in this same advance.
        auto node = timers_.extract(timers_.begin());
        // The clock never moves back: a timer that spend carried the clock past runs at the
        // current time.
        if (node.key().first > now_) now_ = node.key().first;
        Timer& timer = node.mapped();
        if (timer.state->cancelled) continue;
        // finished is set before the call, so pending() is false inside the callback and a cancel
        // from within it does nothing.
        timer.state->finished = true;
        timer.fn();
        runPosted();
    }
    // Time spent inside a callback (spend) may have carried the clock past target already.
    if (target > now_) now_ = target;
    runPosted();
}

void VirtualScheduler::spend(Duration delta) { now_ += delta; }

std::size_t VirtualScheduler::runPosted() {
    std::size_t count = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) return count;
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
        ++count;
    }
}

bool VirtualScheduler::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPosted();
        if (pred()) return true;
        std::unique_lock lock(postedMutex_);
        // Waits in real time for a post from another thread; on timeout it drains what arrived
        // last and answers pred once more.
        if (!postedArrived_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) {
            lock.unlock();
            runPosted();
            return pred();
        }
    }
}

std::size_t VirtualScheduler::pendingTimers() const {
    std::size_t count = 0;
    for (const auto& [key, timer] : timers_) {
        // Cancelled timers stay in the map until advance reaches them, so the count skips them.
        if (!timer.state->cancelled) ++count;
    }
    return count;
}

}  // namespace inkwarden
