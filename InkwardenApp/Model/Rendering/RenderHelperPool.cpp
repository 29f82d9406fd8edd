#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"

#include "InkwardenApp/Model/Rendering/RenderHelperProtocol.h"
#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Paths.h"
#include "InkwardenCore/MarkdownRenderer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace inkwarden {

namespace fs = std::filesystem;

namespace {

const Log log{"RenderHelper"};

constexpr const char* helperName = "inkwarden-render-helper";

std::string describeExit(int status) {
    if (WIFSIGNALED(status)) return std::string("signal SIG") + sigabbrev_np(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// The reader's environment for a helper, with glibc's malloc asked to back the heap with
// transparent huge pages where the system allows them: a long document's render touches a few
// hundred megabytes of new heap, and faulting that in page by page took more than half of a
// render in a new helper. A choice of the reader's own tunables about it is left as it is.
std::vector<std::string> helperEnvironment() {
    constexpr std::string_view hugePages = "glibc.malloc.hugetlb";
    std::vector<std::string> variables;
    std::string tunables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (entry.starts_with("GLIBC_TUNABLES=")) {
            tunables = entry.substr(entry.find('=') + 1);
        } else {
            variables.emplace_back(entry);
        }
    }
    if (tunables.find(hugePages) == std::string::npos) {
        tunables = std::string(hugePages) + "=1" + (tunables.empty() ? "" : ":" + tunables);
    }
    variables.push_back("GLIBC_TUNABLES=" + tunables);
    return variables;
}

}  // namespace

// One helper process and the socket the pool talks to it on; none running when pid is 0.
class RenderHelperPool::Helper {
public:
    pid_t pid = 0;
    FileDescriptor socket;
    int rendersDone = 0;
    bool holdsLargeHeap = false;
};

std::optional<fs::path> RenderHelperPool::locateHelper() {
    const fs::path programDirectory = executablePath().parent_path();
    for (const fs::path& candidate :
         {programDirectory.parent_path() / "libexec" / "inkwarden" / helperName, programDirectory / helperName}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

RenderHelperPool::RenderHelperPool(Options options) : options_(std::move(options)), environment_(helperEnvironment()) {
    for (std::string& variable : environment_) environmentPointers_.push_back(variable.data());
    environmentPointers_.push_back(nullptr);
}

RenderHelperPool::~RenderHelperPool() {
    std::deque<Job> abandoned;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        abandoned.swap(queue_);
    }
    shutdown_.request_stop();  // kills the helpers that are rendering
    changed_.notify_all();
    for (Job& job : abandoned) job.done(RenderOutcome{RenderOutcome::Kind::stopped, {}});
    for (std::thread& slot : slots_) slot.join();
}

void RenderHelperPool::render(std::shared_ptr<const std::string> text, std::stop_token stop,
                              std::function<void(RenderOutcome)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(Job{std::move(text), std::move(stop), std::move(done)});
            // A slot is started only when every running one is busy, so a reader who shows one
            // document at a time keeps one helper.
            if (waitingSlots_ < queue_.size() && slots_.size() < options_.maxHelpers) {
                slots_.emplace_back([this] { runSlot(); });
            }
            // Every slot looks: the one to take the render may not be the first to wake.
            changed_.notify_all();
            return;
        }
    }
    done(RenderOutcome{RenderOutcome::Kind::stopped, {}});
}

std::vector<pid_t> RenderHelperPool::helperProcesses() const {
    std::lock_guard lock(mutex_);
    return {helpers_.begin(), helpers_.end()};
}

void RenderHelperPool::runSlot() {
    Helper helper;
    std::unique_lock lock(mutex_);
    ++waitingSlots_;
    for (;;) {
        // A helper that keeps a large render's heap takes the next render first; the others wait
        // while one such is free. It waits only so long, then ends and gives its memory back.
        const bool largeHeap = helper.pid != 0 && helper.holdsLargeHeap;
        const auto ready = [&] { return stopping_ || (!queue_.empty() && (largeHeap || largeHeapsWaiting_ == 0)); };
        if (largeHeap) {
            ++largeHeapsWaiting_;
            const bool woken = changed_.wait_for(lock, options_.largeHeapIdle, ready);
            --largeHeapsWaiting_;
            if (!woken) {
                lock.unlock();
                end(helper);
                lock.lock();
                changed_.notify_all();
                continue;
            }
        } else {
            changed_.wait(lock, ready);
        }
        --waitingSlots_;
        if (stopping_) break;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        RenderOutcome outcome = run(helper, job);
        // Counted as waiting before the result is handed on: the next render, requested as soon as
        // this one's result arrives, would otherwise find every slot busy and start a second helper.
        lock.lock();
        ++waitingSlots_;
        lock.unlock();
        job.done(std::move(outcome));
        lock.lock();
    }
    lock.unlock();
    end(helper);
}

RenderOutcome RenderHelperPool::run(Helper& helper, Job& job) {
    // A helper that has rendered before may have died while it waited (the kernel's memory killer,
    // say); the document then gets one more try in a new helper.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (job.stop.stop_requested() || shutdown_.stop_requested()) return {RenderOutcome::Kind::stopped, {}};
        if (helper.pid == 0 && !start(helper)) {
            return {RenderOutcome::Kind::rendered, MarkdownRenderer::renderDocument(*job.text).html};
        }
        bool retryable = false;
        RenderOutcome outcome = renderOnce(helper, job, retryable);
        if (!retryable) return outcome;
    }
    return {RenderOutcome::Kind::failed, {}};
}

RenderOutcome RenderHelperPool::renderOnce(Helper& helper, const Job& job, bool& retryable) {
    const pid_t pid = helper.pid;
    const bool fresh = helper.rendersDone == 0;
    std::optional<RenderHelperReply> reply;
    {
        // Killing is the only way to stop a parse in progress. The callbacks are gone before the
        // helper is reaped below, so the signal can never reach a process that reused its id.
        const auto kill = [pid] { ::kill(pid, SIGKILL); };
        std::stop_callback onStop(job.stop, kill);
        std::stop_callback onShutdown(shutdown_.get_token(), kill);
        if (writeRenderHelperRequest(helper.socket.get(), *job.text, options_.cpuLimit)) {
            reply = readRenderHelperReply(helper.socket.get());
        }
    }
    if (reply) {
        ++helper.rendersDone;
        helper.holdsLargeHeap = reply->holdsLargeHeap;
        if (reply->exiting || (reply->holdsLargeHeap && options_.largeHeapIdle <= std::chrono::milliseconds::zero())) {
            end(helper);
        }
        return {RenderOutcome::Kind::rendered, std::move(reply->html)};
    }
    ::kill(pid, SIGKILL);  // a helper that broke off mid-frame may still be running
    const int status = [&] {
        int waitStatus = 0;
        while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {}
        return waitStatus;
    }();
    helper.socket.close();
    helper.pid = 0;
    helper.rendersDone = 0;
    helper.holdsLargeHeap = false;
    {
        std::lock_guard lock(mutex_);
        helpers_.erase(pid);
    }
    if (job.stop.stop_requested() || shutdown_.stop_requested()) return {RenderOutcome::Kind::stopped, {}};
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return {RenderOutcome::Kind::tooSlow, {}};
    // A helper that had rendered before may have died while it waited; the caller tries once more
    // in a new one, and a document that really kills its helper fails there.
    retryable = !fresh;
    if (!retryable) log.error("The render helper ended unexpectedly (" + describeExit(status) + ")");
    return {RenderOutcome::Kind::failed, {}};
}

bool RenderHelperPool::start(Helper& helper) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
    // Whatever the reader has open without close-on-exec (GTK and WebKit open plenty) stays out.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXCPU);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = options_.executable.string();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environmentPointers_.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::lock_guard lock(mutex_);
        if (!reportedStartFailure_) {
            reportedStartFailure_ = true;
            log.error("Could not start the render helper " + program + ": " + std::strerror(error)
                      + "; documents render in the reader's own process");
        }
        return false;
    }
    helper.pid = pid;
    helper.socket = std::move(ours);
    helper.rendersDone = 0;
    std::lock_guard lock(mutex_);
    helpers_.insert(pid);
    return true;
}

void RenderHelperPool::end(Helper& helper) {
    if (helper.pid == 0) return;
    // The helper ends by itself when its input closes.
    helper.socket.close();
    while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {}
    std::lock_guard lock(mutex_);
    helpers_.erase(helper.pid);
    helper.pid = 0;
    helper.rendersDone = 0;
    helper.holdsLargeHeap = false;
}

}  // namespace inkwarden
