/*
 * Runs submitted jobs one at a time on a single named worker thread. submit appends to a deque
 * under the mutex and wakes the worker; run pops jobs in order and runs each with busy_ set, so
 * waitUntilIdle can wait for an empty queue with no job running. The destructor sets stopping_ and
 * joins once the worker has drained the queue.
 */
#include "InkwardenApp/Platform/SerialExecutor.h"

#include <pthread.h>

#include <utility>

namespace inkwarden {

SerialExecutor::SerialExecutor(std::string threadName) : threadName_(std::move(threadName)) {
    thread_ = std::thread([this] { run(); });
}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SerialExecutor::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialExecutor::submit(CancellationFlag flag, std::function<void()> job) {
    submit([flag = std::move(flag), job = std::move(job)] {
        // The flag is read when the job starts, not when it is queued, so a cancel that comes
        // while the job waits still skips it.
        if (!flag.isCancelled()) job();
    });
}

void SerialExecutor::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SerialExecutor::run() {
    // Linux limits thread names to 15 characters.
    pthread_setname_np(pthread_self(), threadName_.substr(0, 15).c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything submitted has run
        auto job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The lock is released for the job so that submit, from the job or from other threads,
        // does not block while it runs.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        // notify_all wakes waitUntilIdle as well as this loop.
        changed_.notify_all();
    }
}

}  // namespace inkwarden
