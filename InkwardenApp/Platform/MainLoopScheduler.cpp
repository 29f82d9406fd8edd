#include "InkwardenApp/Platform/MainLoopScheduler.h"

#include <glib.h>

#include <utility>

namespace inkwarden {

namespace {

struct TimerCall {
    std::shared_ptr<ScheduledTask::State> state;
    std::function<void()> fn;
};

gboolean runTimer(gpointer data) {
    auto* call = static_cast<TimerCall*>(data);
    if (!call->state->cancelled) {
        call->state->finished = true;
        call->state->release = nullptr;
        call->fn();
    }
    return G_SOURCE_REMOVE;
}

void destroyTimer(gpointer data) { delete static_cast<TimerCall*>(data); }

gboolean runPosted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroyPosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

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
    if (ms < 0) ms = 0;
    auto* call = new TimerCall{state, std::move(fn)};
    guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), runTimer, call, destroyTimer);
    state->release = [id] { g_source_remove(id); };
    return ScheduledTask(state);
}

void MainLoopScheduler::post(std::function<void()> fn) {
    // g_idle_add_full attaches to the default main context and is safe from any thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(fn)), destroyPosted);
}

}  // namespace inkwarden
