#pragma once

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace inkwarden {

// A callable carried through a C API's gpointer user data. `hand` moves it onto the heap and the
// pointer owns it from then on; exactly one of `take` (in a callback the API runs exactly once),
// `destroy` or `destroyClosure` (the API's notify, for a callback that may run many times or
// never) frees it.
template <typename F>
struct HeapCallback {
    // Moves callable onto the heap; the returned user data owns it.
    static gpointer hand(F callable) { return new F(std::move(callable)); }
    // Takes back ownership of user data that hand returned.
    static std::unique_ptr<F> take(gpointer data) { return std::unique_ptr<F>(static_cast<F*>(data)); }
    // The callable behind user data that hand returned, which stays owned by the API.
    static F& borrow(gpointer data) { return *static_cast<F*>(data); }
    // Frees user data that hand returned; fits GDestroyNotify.
    static void destroy(gpointer data) { delete static_cast<F*>(data); }
    // Frees user data that hand returned; fits GClosureNotify (g_signal_connect_data).
    static void destroyClosure(gpointer data, GClosure*) { destroy(data); }
};

// The callback and user data for one GIO-style asynchronous call.
struct AsyncCallback {
    GAsyncReadyCallback function;
    gpointer data;
};

// Hands callable(GObject* source, GAsyncResult* result) to one asynchronous call. GIO runs the
// callback exactly once, also when the call fails or is cancelled, and the callable is freed as
// soon as it returns.
template <typename F>
AsyncCallback asyncCallback(F callable) {
    const GAsyncReadyCallback function = [](GObject* source, GAsyncResult* result, gpointer data) {
        (*HeapCallback<F>::take(data))(source, result);
    };
    return {function, HeapCallback<F>::hand(std::move(callable))};
}

}  // namespace inkwarden
