/*
 * Checks that callables handed to GLib through asyncCallback and HeapCallback run as often as
 * expected and are freed exactly when GLib lets go of them. Each callable captures a copy of a
 * Probe's token, so the token's use count shows whether the callable still exists somewhere. A
 * parameterised case drives a GIO async file load through success, failure and cancellation. Other
 * cases cover idle sources with a destroy notify, and a signal handler whose data is released
 * together with its object.
 */
#include "InkwardenApp/Platform/HeapCallback.h"

#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/CaseName.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;

// What a callable shares with the test: how often it ran, and (through the count of owners of
// token) whether it is still alive somewhere.
struct Probe {
    // Raised by the callable through a reference, so the test sees every run.
    int runs = 0;
    std::shared_ptr<int> token = std::make_shared<int>(0);
    // The probe holds one reference and each live copy of the callable holds another, so a count
    // of one means every copy is gone.
    bool callableFreed() const { return token.use_count() == 1; }
};

struct AsyncCase {
    const char* name;
    const char* uri;
    bool cancelled;
    // The GIO error code the finish call must report for this row.
    std::optional<GIOErrorEnum> expectedError;  // none: the read succeeds
};

class HeapCallbackAsync : public ::testing::TestWithParam<AsyncCase> {};

// The callable must run once, must still exist while it runs, and must be freed once it has
// returned.
TEST_P(HeapCallbackAsync, RunsOnceAndIsFreedWhenItReturns) {
    const AsyncCase& row = GetParam();
    Probe probe;
    bool callableAliveWhileRunning = false;
    bool finished = false;
    GLibPtr<GError> error;
    const AsyncCallback done = asyncCallback([&, token = probe.token](GObject* source, GAsyncResult* result) {
        ++probe.runs;
        // Two owners while running: the probe, and the capture of the one heap copy.
        callableAliveWhileRunning = token.use_count() == 2;
        GLibPtr<char> contents;
        finished = g_file_load_contents_finish(G_FILE(source), result, contents.out(), nullptr, nullptr, error.out());
    });
    // Once wrapped, the callable lives on the heap until GLib is done with it, so the token has a
    // second owner here.
    EXPECT_FALSE(probe.callableFreed());

    GLibPtr<GCancellable> cancellable(g_cancellable_new());
    // Cancelling before the load starts makes it finish with G_IO_ERROR_CANCELLED, which the
    // "cancelled" row expects.
    if (row.cancelled) g_cancellable_cancel(cancellable.get());
    GLibPtr<GFile> file(g_file_new_for_uri(row.uri));
    g_file_load_contents_async(file.get(), cancellable.get(), done.function, done.data);
    ASSERT_TRUE(test::iterateMainLoopUntil([&] { return probe.runs > 0; }, 5s));
    // Running whatever is still ready after the first run lets a second run, or a late free,
    // happen before the checks below.
    test::dispatchPendingEvents();

    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(callableAliveWhileRunning);
    // Back to one owner: the callable was freed after it returned.
    EXPECT_TRUE(probe.callableFreed());
    if (!row.expectedError) {
        EXPECT_TRUE(finished);
    } else {
        ASSERT_TRUE(error);
        EXPECT_TRUE(g_error_matches(error.get(), G_IO_ERROR, *row.expectedError)) << error->message;
    }
}

// CaseName names each case after its row, so the cases show as "succeeded", "failed" and
// "cancelled".
INSTANTIATE_TEST_SUITE_P(
    HeapCallback, HeapCallbackAsync,
    ::testing::Values(AsyncCase{"succeeded", "file:///proc/self/comm", false, std::nullopt},
                      AsyncCase{"failed", "file:///nonexistent/inkwarden", false, G_IO_ERROR_NOT_FOUND},
                      AsyncCase{"cancelled", "file:///proc/self/comm", true, G_IO_ERROR_CANCELLED}),
    test::CaseName{});

// ++runs < 3 is true after runs 1 and 2 and false after run 3, so this source continues twice and
// then removes itself.
TEST(HeapCallback, DestroyNotifyFreesACallableThatRanManyTimesOrNever) {
    Probe repeated;
    auto again = [&probe = repeated, token = repeated.token] { return ++probe.runs < 3; };
    using Again = decltype(again);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // The callable stays with the source across runs, and this case expects it to be freed
            // only through the destroy notify.
            return HeapCallback<Again>::borrow(data)() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        HeapCallback<Again>::hand(std::move(again)), HeapCallback<Again>::destroy);

    Probe never;
    auto removed = [&probe = never, token = never.token] { ++probe.runs; };
    using Removed = decltype(removed);
    const guint source = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            HeapCallback<Removed>::borrow(data)();
            return G_SOURCE_REMOVE;
        },
        HeapCallback<Removed>::hand(std::move(removed)), HeapCallback<Removed>::destroy);
    // Removed before the loop ever runs: the callback never fires, but the destroy notify must
    // still free the callable, as the next line checks at once.
    g_source_remove(source);
    EXPECT_TRUE(never.callableFreed());

    // Runs the repeating source three times. The removed source no longer exists, so never.runs
    // stays at zero.
    test::dispatchPendingEvents();
    EXPECT_EQ(repeated.runs, 3);
    EXPECT_TRUE(repeated.callableFreed());
    EXPECT_EQ(never.runs, 0);
}

// Firing the signal must not free the handler's data; releasing the cancellable must.
TEST(HeapCallback, SignalHandlerDataGoesWithItsObject) {
    Probe probe;
    auto onCancelled = [&probe, token = probe.token] { ++probe.runs; };
    using OnCancelled = decltype(onCancelled);
    GLibPtr<GCancellable> cancellable(g_cancellable_new());
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK, and
    // destroyClosure is passed where GLib expects a closure notify.
    g_signal_connect_data(cancellable.get(), "cancelled",
                          G_CALLBACK(+[](GCancellable*, gpointer data) { HeapCallback<OnCancelled>::borrow(data)(); }),
                          HeapCallback<OnCancelled>::hand(std::move(onCancelled)),
                          HeapCallback<OnCancelled>::destroyClosure, GConnectFlags{});
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(probe.runs, 1);
    EXPECT_FALSE(probe.callableFreed());
    // Dropping the test's reference finalises the cancellable, which releases the handler and its
    // data.
    cancellable.reset();
    EXPECT_TRUE(probe.callableFreed());
}

}  // namespace
}  // namespace inkwarden
