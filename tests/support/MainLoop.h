#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace inkwarden::test {

// Iterates the default GLib main context, blocking between events, until done() holds or bound has
// passed; returns done(). Waiting this way lets the real loop deliver file events and timers.
inline bool iterateMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    bool expired = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(bound.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(timer);
    return done();
}

// Iterates the default GLib main context for span, dispatching whatever falls due in it.
inline void iterateMainLoopFor(std::chrono::milliseconds span) {
    iterateMainLoopUntil([] { return false; }, span);
}

// Dispatches whatever the default main context has ready now, without blocking: file events that
// the kernel already queued, idle callbacks.
inline void dispatchPendingEvents() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

}  // namespace inkwarden::test
