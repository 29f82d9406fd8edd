#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace inkwarden {

// A request's cancel flag, shared between whoever asked and the worker doing the job. The worker
// checks it between steps; a cancelled request finishes without effect.
class CancellationFlag {
public:
    CancellationFlag() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { cancelled_->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// One queue, one thread: jobs run one at a time in the order submitted. Results go back to the
// interface thread through Scheduler::post; the executor never touches interface state itself.
class SerialExecutor {
public:
    explicit SerialExecutor(std::string threadName);
    // Runs the jobs already submitted, then stops the thread.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues job; callable from any thread.
    void submit(std::function<void()> job);
    // Queues job unless flag is cancelled by the time the job would start.
    void submit(CancellationFlag flag, std::function<void()> job);
    // Blocks until every job submitted so far has finished. For tests and shutdown.
    void waitUntilIdle();

private:
    void run();

    std::string threadName_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace inkwarden
