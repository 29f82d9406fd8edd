/*
 * Tests VirtualScheduler, a clock that moves only when advanced, and SerialExecutor, a worker that
 * runs submitted jobs one at a time. The scheduler cases check the order in which due timers fire,
 * the reading of now() inside each timer, and that cancelling, destroying or reassigning a handle
 * stops its task. The executor cases make jobs record their index through scheduler.post, and
 * runPosted then replays those records on the test thread after the executor is gone.
 */
#include "InkwardenApp/Platform/SerialExecutor.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;

// early and tie are both due at 100 ms. The expected order puts the task posted by early ahead of
// tie, even though tie was scheduled before it.
TEST(VirtualScheduler, RunsTimersInDueOrderAtTheirOwnInstant) {
    VirtualScheduler scheduler;
    const TimePoint start = scheduler.now();
    std::vector<std::string> fired;
    auto late =
        scheduler.after(300ms, [&] { fired.push_back("late@" + std::to_string((scheduler.now() - start) / 1ms)); });
    auto early = scheduler.after(100ms, [&] {
        fired.push_back("early@" + std::to_string((scheduler.now() - start) / 1ms));
        // A timer scheduled by a timer still runs within the same advance when it falls due.
        scheduler.post([&] { fired.push_back("posted"); });
    });
    auto tie = scheduler.after(100ms, [&] { fired.push_back("tie"); });

    // The first timer is due at 100 ms, so nothing fires at 99 ms.
    scheduler.advance(99ms);
    EXPECT_TRUE(fired.empty());
    // Now runs from 99 ms to 1099 ms, which covers all three timers and the posted task.
    scheduler.advance(1s);
    EXPECT_EQ(fired, (std::vector<std::string>{"early@100", "posted", "tie", "late@300"}));
    EXPECT_FALSE(early.pending());
    // The clock stops at the end of the span (99 + 1000 = 1099), not at the last timer.
    EXPECT_EQ(scheduler.now() - start, 1099ms);
}

TEST(VirtualScheduler, CancelledDestroyedOrReplacedTasksNeverRun) {
    VirtualScheduler scheduler;
    int runs = 0;
    auto cancelled = scheduler.after(10ms, [&] { ++runs; });
    cancelled.cancel();
    {
        // The handle goes out of scope here, which must cancel the task.
        auto destroyed = scheduler.after(10ms, [&] { ++runs; });
    }
    auto replaced = scheduler.after(10ms, [&] { runs += 100; });
    // Assigning a new handle drops the old task. Only the 20 ms timer stays pending, so runs ends
    // at 1 and not 101.
    replaced = scheduler.after(20ms, [&] { ++runs; });
    EXPECT_EQ(scheduler.pendingTimers(), 1u);

    scheduler.advance(1s);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(replaced.pending());
}

TEST(SerialExecutor, RunsJobsInOrderOneAtATimeAndSkipsCancelledOnes) {
    VirtualScheduler scheduler;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::promise<void> gate;
    CancellationFlag cancelled;
    {
        SerialExecutor executor("test-executor");
        // The first job holds the worker until every other job is queued and the flag is set.
        executor.submit([future = gate.get_future().share()] { future.wait(); });
        for (int i = 0; i < 5; ++i) {
            auto job = [&, i] {
                // fetch_add returns the previous count, and a non-zero value means another job was
                // running at the same moment.
                if (running.fetch_add(1) != 0) overlapped = true;
                scheduler.post([&, i] { order.push_back(i); });
                running.fetch_sub(1);
            };
            // Job 2 carries the flag. The flag is set before the gate opens, so job 2 is skipped
            // when its turn comes.
            if (i == 2) {
                executor.submit(cancelled, job);
            } else {
                executor.submit(job);
            }
        }
        cancelled.cancel();
        gate.set_value();
        // Waits until jobs 0 to 4 have all been taken up before the executor is destroyed.
        executor.waitUntilIdle();
    }
    // Only here, on the test thread, are the recorded pushes into order run.
    scheduler.runPosted();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
}

// The executor is destroyed with jobs still queued, and all 100 increments must have happened by
// the time the scope ends.
TEST(SerialExecutor, DestructionRunsEverythingAlreadySubmitted) {
    std::atomic<int> done{0};
    {
        SerialExecutor executor("test-executor");
        for (int i = 0; i < 100; ++i) executor.submit([&] { ++done; });
    }
    EXPECT_EQ(done, 100);
}

}  // namespace
}  // namespace inkwarden
