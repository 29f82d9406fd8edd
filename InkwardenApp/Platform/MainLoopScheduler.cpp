/*
 * Runs scheduled work on the default GLib main context. after() adds a one-shot timeout source
 * whose state is shared with the returned ScheduledTask, and post() adds a one-shot idle source.
 * Each callable is handed to GLib on the heap, and the destroy notify frees it when its source
 * goes away.
 */
#include "InkwardenApp/Platform/MainLoopScheduler.h"

#include "InkwardenApp/Platform/HeapCallback.h"

#include <glib.h>

#include <utility>

namespace inkwarden {

namespace {

struct TimerCall {
    std::shared_ptr<ScheduledTask::State> state;
    std::function<void()> fn;
};

using Posted = std::function<void()>;

gboolean runTimer(gpointer data) {
    TimerCall& call = HeapCallback<TimerCall>::borrow(data);
    // A task cancelled before the source fires skips fn; release is cleared first because the
    // source is removed by returning G_SOURCE_REMOVE.
    if (!call.state->cancelled) {
        call.state->finished = true;
        call.state->release = nullptr;
        call.fn();
    }
    return G_SOURCE_REMOVE;
}

gboolean runPosted(gpointer data) {
    HeapCallback<Posted>::borrow(data)();
    return G_SOURCE_REMOVE;
}

}  // namespace

Scheduler& Scheduler::main() {
    static MainLoopScheduler scheduler;
    return scheduler;
}

TimePoint MainLoopScheduler::now() const { return std::chrono::steady_clock::now(); }

ScheduledTask MainLoopScheduler::after(Duration delay, std::function<void()> fn) {
    auto state = std::make_shared<ScheduledTask::State>();
    // Round up: a timer must never fire before its delay has passed.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    // Clamped because a negative count such as -5 would wrap to 4294967291 ms in the guint cast.
    if (ms < 0) ms = 0;
    guint id =
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), runTimer,
                           HeapCallback<TimerCall>::hand({state, std::move(fn)}), HeapCallback<TimerCall>::destroy);
    state->release = [id] { g_source_remove(id); };
    return ScheduledTask(state);
}

void MainLoopScheduler::post(std::function<void()> fn) {
    // g_idle_add_full attaches to the default main context and is safe from any thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, HeapCallback<Posted>::hand(std::move(fn)),
                    HeapCallback<Posted>::destroy);
}

}  // namespace inkwarden
