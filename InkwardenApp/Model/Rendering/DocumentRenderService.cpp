#include "InkwardenApp/Model/Rendering/DocumentRenderService.h"

#include "InkwardenApp/Model/Files/DocumentIdentity.h"
#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"
#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenCore/DocumentOpening.h"
#include "InkwardenCore/FrontMatter.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace inkwarden {

namespace fs = std::filesystem;

namespace {

struct CachedRender {
    FileFingerprint fingerprint;
    SharedText text;
    SharedText html;
    std::optional<std::string> title;
};

struct ReadDocument {
    std::string text;
    FileFingerprint fingerprint;
};

FileFingerprint fingerprintOf(const struct stat& attributes) {
    return {static_cast<std::int64_t>(attributes.st_size),
            static_cast<double>(attributes.st_mtim.tv_sec) + static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9,
            static_cast<std::uint64_t>(attributes.st_ino)};
}

// Reads up to bytes.size() bytes from fd into bytes; returns how many arrived, or -1 on an error.
ssize_t readFully(int fd, std::string& bytes) {
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + total, bytes.size() - total, static_cast<off_t>(total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

std::variant<ReadDocument, DocumentReadError> readDocument(const fs::path& url, std::int64_t maxBytes) {
    struct stat attributes {};
    if (stat(url.c_str(), &attributes) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? DocumentReadError::notFound : DocumentReadError::unreadable;
    }
    // The limit is decided on the attributes: a file above it is never opened.
    if (attributes.st_size > maxBytes) return DocumentReadError::tooLarge;
    // A FIFO would hold the service's thread until some writer came, a device may never end, and
    // a directory has no content: only regular files are documents.
    if (!S_ISREG(attributes.st_mode)) return DocumentReadError::unreadable;

    const FileDescriptor fd(open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return DocumentReadError::unreadable;
    // The fingerprint describes the file actually opened, which an editor may have put in place
    // since the attributes above were read.
    struct stat opened {};
    if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return DocumentReadError::unreadable;
    const FileFingerprint fingerprint = fingerprintOf(opened);
    if (fingerprint.size > maxBytes) return DocumentReadError::tooLarge;
    // Read in one piece with plain reads rather than through a mapping: a writer that truncates the
    // file while a mapping is being copied would kill the process with SIGBUS, and the text has to
    // be copied into a string of its own either way. One byte more than the size reveals a file
    // that grew while it was read.
    std::string bytes(static_cast<std::size_t>(fingerprint.size) + 1, '\0');
    const ssize_t got = readFully(fd.get(), bytes);
    // A size that no longer matches means the content belongs to no single version of the file;
    // caching it under this fingerprint would serve it until the next change, so the read fails
    // and the retry after the pause reads a settled file.
    if (got != fingerprint.size) return DocumentReadError::unreadable;
    bytes.resize(static_cast<std::size_t>(got));
    return ReadDocument{decodeDocumentText(std::move(bytes)), fingerprint};
}

}  // namespace

// ---- DocumentRenderResult

DocumentRenderResult DocumentRenderResult::success(SharedText text, SharedText html, std::optional<std::string> title) {
    return DocumentRenderResult(RenderedDocument{std::move(text), std::move(html), std::move(title)});
}

DocumentRenderResult DocumentRenderResult::failure(DocumentReadError error) { return DocumentRenderResult(error); }

// ---- the service's state

struct RenderRequest::State {
    // Fixed at creation.
    fs::path url;
    std::int64_t maxBytes = 0;
    bool wantsPreview = false;
    std::weak_ptr<DocumentRenderService::Core> service;
    Scheduler* scheduler = nullptr;
    // Requested by cancel(); stops a render in progress.
    std::stop_source cancellation;
    // The service's thread only.
    fs::path key;
    int attemptsLeft = DocumentRenderService::readAttempts;
    // The interface thread only.
    std::function<void(DocumentRenderResult)> completion;
    std::function<void(std::string)> preview;
    ScheduledTask pause;
};

struct DocumentRenderService::Core {
    Core(Scheduler& scheduler_, std::unique_ptr<RenderEngine> engine_)
        : scheduler(scheduler_), engine(std::move(engine_)) {}
    ~Core();

    void attempt(const std::shared_ptr<RenderRequest::State>& request);
    void startPreview(const std::shared_ptr<RenderRequest::State>& request, std::string_view text);
    void startRender(const std::shared_ptr<RenderRequest::State>& request, ReadDocument read);
    void finishRender(const std::shared_ptr<RenderRequest::State>& request, ReadDocument read, RenderOutcome outcome);
    void deliver(const std::shared_ptr<RenderRequest::State>& request, DocumentRenderResult result);
    void invalidate(const fs::path& key);
    void touch(const fs::path& key);
    void evictIfNeeded();
    void waitUntilSettled();

    // Interface thread: runs the request's next attempt, after the pause unless it is cancelled.
    static void pauseBeforeRetry(const std::shared_ptr<RenderRequest::State>& request);
    static void resume(const std::shared_ptr<RenderRequest::State>& request);

    Scheduler& scheduler;
    std::unique_ptr<RenderEngine> engine;
    // The service's thread only.
    std::map<fs::path, CachedRender> renderCache;
    std::vector<fs::path> cacheOrder;  // least recently stored or hit first
    // Versions whose render ran out of time: asking again answers at once until the file changes.
    std::map<fs::path, FileFingerprint> tooSlowRenders;
    bool closing = false;
    // Renders handed to the engine and not yet finished, for waitUntilSettled.
    std::mutex renderMutex;
    std::condition_variable rendersSettled;
    int rendersInFlight = 0;
    // Last, so that it is destroyed first: its destructor runs the jobs still queued, which use the
    // cache above.
    SerialExecutor executor{"render-service"};
};

DocumentRenderService::Core::~Core() {
    // No attempt hands out a render from now on; then the engine stops the renders it has, whose
    // answers the executor's last jobs deliver.
    executor.submit([this] { closing = true; });
    executor.waitUntilIdle();
    engine.reset();
}

void DocumentRenderService::Core::attempt(const std::shared_ptr<RenderRequest::State>& request) {
    if (request->key.empty()) request->key = canonicalKey(request->url);
    const fs::path& key = request->key;
    auto outcome = readDocument(request->url, request->maxBytes);

    if (const auto* error = std::get_if<DocumentReadError>(&outcome)) {
        // Every failure forgets the file, so a file that has gone is never served from the cache.
        invalidate(key);
        request->attemptsLeft -= 1;
        if (request->attemptsLeft > 0 && *error != DocumentReadError::tooLarge) {
            scheduler.post([request] { pauseBeforeRetry(request); });
            return;
        }
        deliver(request, DocumentRenderResult::failure(*error));
        return;
    }

    auto& read = std::get<ReadDocument>(outcome);
    if (const auto cached = renderCache.find(key);
        cached != renderCache.end() && cached->second.fingerprint == read.fingerprint) {
        touch(key);
        deliver(request, DocumentRenderResult::success(cached->second.text, cached->second.html, cached->second.title));
        return;
    }
    if (request->cancellation.stop_requested() || closing) {
        deliver(request, DocumentRenderResult::failure(DocumentReadError::unreadable));
        return;
    }
    if (const auto slow = tooSlowRenders.find(key); slow != tooSlowRenders.end() && slow->second == read.fingerprint) {
        deliver(request, DocumentRenderResult::failure(DocumentReadError::tooSlow));
        return;
    }
    if (request->wantsPreview && read.text.size() > previewThresholdBytes) startPreview(request, read.text);
    startRender(request, std::move(read));
}

void DocumentRenderService::Core::startPreview(const std::shared_ptr<RenderRequest::State>& request,
                                               std::string_view text) {
    std::optional<std::string> opening = DocumentOpening::of(text, previewBytes);
    if (!opening) return;
    // Handed to the engine ahead of the whole, so that a pool of helpers renders both side by side.
    engine->render(std::make_shared<const std::string>(std::move(*opening)), request->cancellation.get_token(),
                   [request](RenderOutcome outcome) {
                       if (outcome.kind != RenderOutcome::Kind::rendered) return;
                       request->scheduler->post([request, html = std::move(outcome.html)]() mutable {
                           // Too late once the whole has arrived or the handle is gone.
                           if (request->completion && request->preview) request->preview(std::move(html));
                       });
                   });
}

void DocumentRenderService::Core::startRender(const std::shared_ptr<RenderRequest::State>& request, ReadDocument read) {
    // The engine may answer before render() returns, on this thread (an engine that renders in
    // place) or on another: such an early answer is finished here, inside this attempt, exactly as
    // a render on this thread would be; a later one comes back as a job of its own.
    struct Handover {
        std::mutex mutex;
        bool dispatched = false;
        std::optional<RenderOutcome> early;
    };
    auto handover = std::make_shared<Handover>();
    auto document = std::make_shared<ReadDocument>(std::move(read));
    {
        std::lock_guard lock(renderMutex);
        ++rendersInFlight;
    }
    auto text = std::shared_ptr<const std::string>(document, &document->text);
    engine->render(text, request->cancellation.get_token(), [this, handover, request, document](RenderOutcome outcome) {
        {
            std::lock_guard lock(handover->mutex);
            if (!handover->dispatched) {
                handover->early = std::move(outcome);
                return;
            }
        }
        executor.submit([this, request, document, outcome = std::move(outcome)]() mutable {
            finishRender(request, std::move(*document), std::move(outcome));
        });
    });
    std::optional<RenderOutcome> early;
    {
        std::lock_guard lock(handover->mutex);
        handover->dispatched = true;
        early = std::move(handover->early);
    }
    if (early) finishRender(request, std::move(*document), std::move(*early));
}

void DocumentRenderService::Core::finishRender(const std::shared_ptr<RenderRequest::State>& request, ReadDocument read,
                                               RenderOutcome outcome) {
    const fs::path& key = request->key;
    switch (outcome.kind) {
        case RenderOutcome::Kind::rendered: {
            tooSlowRenders.erase(key);
            const SharedText text(std::move(read.text));
            const SharedText html(std::move(outcome.html));
            // Read here rather than carried back from the render: the front matter alone is parsed
            // (FrontMatter::longestParsed bounds it), and the engines keep returning a fragment only.
            std::optional<std::string> title = FrontMatter::title(std::string_view(text));
            renderCache[key] = CachedRender{read.fingerprint, text, html, title};
            touch(key);
            evictIfNeeded();
            deliver(request, DocumentRenderResult::success(text, html, std::move(title)));
            break;
        }
        case RenderOutcome::Kind::stopped:
            // Cancelled: like a cancelled request that never started its render, it stores nothing.
            deliver(request, DocumentRenderResult::failure(DocumentReadError::unreadable));
            break;
        case RenderOutcome::Kind::tooSlow:
            invalidate(key);
            tooSlowRenders[key] = read.fingerprint;
            if (tooSlowRenders.size() > maxCacheEntries) tooSlowRenders.erase(tooSlowRenders.begin());
            deliver(request, DocumentRenderResult::failure(DocumentReadError::tooSlow));
            break;
        case RenderOutcome::Kind::failed:
            invalidate(key);
            deliver(request, DocumentRenderResult::failure(DocumentReadError::unreadable));
            break;
    }
    {
        std::lock_guard lock(renderMutex);
        --rendersInFlight;
    }
    rendersSettled.notify_all();
}

void DocumentRenderService::Core::waitUntilSettled() {
    for (;;) {
        executor.waitUntilIdle();
        std::unique_lock lock(renderMutex);
        if (rendersInFlight == 0) return;
        rendersSettled.wait(lock, [this] { return rendersInFlight == 0; });
    }
}

void DocumentRenderService::Core::deliver(const std::shared_ptr<RenderRequest::State>& request,
                                          DocumentRenderResult result) {
    scheduler.post([request, result = std::move(result)]() mutable {
        if (!request->completion) return;  // the handle was dropped
        const auto completion = std::move(request->completion);
        request->completion = nullptr;
        request->preview = nullptr;
        completion(std::move(result));
    });
}

void DocumentRenderService::Core::invalidate(const fs::path& key) {
    renderCache.erase(key);
    std::erase(cacheOrder, key);
    tooSlowRenders.erase(key);
}

void DocumentRenderService::Core::touch(const fs::path& key) {
    std::erase(cacheOrder, key);
    cacheOrder.push_back(key);
}

void DocumentRenderService::Core::evictIfNeeded() {
    while (renderCache.size() > maxCacheEntries && !cacheOrder.empty()) {
        renderCache.erase(cacheOrder.front());
        cacheOrder.erase(cacheOrder.begin());
    }
}

void DocumentRenderService::Core::pauseBeforeRetry(const std::shared_ptr<RenderRequest::State>& request) {
    if (request->cancellation.stop_requested()) {
        resume(request);
        return;
    }
    // The pause is a timer, not a sleep on the service's thread, so other requests run meanwhile.
    request->pause = request->scheduler->after(retryDelay, [request] { resume(request); });
}

void DocumentRenderService::Core::resume(const std::shared_ptr<RenderRequest::State>& request) {
    const auto core = request->service.lock();
    if (!core) return;  // the service is gone
    Core* service = core.get();
    core->executor.submit([service, request] { service->attempt(request); });
}

// ---- RenderRequest

RenderRequest::RenderRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

RenderRequest::RenderRequest(RenderRequest&& other) noexcept : state_(std::move(other.state_)) {}

RenderRequest& RenderRequest::operator=(RenderRequest&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

RenderRequest::~RenderRequest() { release(); }

void RenderRequest::cancel() {
    if (!state_) return;
    state_->cancellation.request_stop();
    // The pause ends at once; the next attempt is still made.
    if (state_->pause.pending()) {
        state_->pause.cancel();
        DocumentRenderService::Core::resume(state_);
    }
}

bool RenderRequest::isCancelled() const { return state_ && state_->cancellation.stop_requested(); }

void RenderRequest::release() {
    if (!state_) return;
    state_->completion = nullptr;
    state_->preview = nullptr;
    cancel();
    state_.reset();
}

// ---- DocumentRenderService

std::string DocumentRenderService::renderMarkdownDocument(std::string_view text) {
    return MarkdownRenderer::renderDocument(text).html;
}

namespace {

std::unique_ptr<RenderEngine> defaultEngine() {
    if (auto helper = RenderHelperPool::locateHelper()) {
        return std::make_unique<RenderHelperPool>(RenderHelperPool::Options{.executable = *helper});
    }
    Log("RenderHelper")
        .error(
            "Could not find the render helper inkwarden-render-helper; documents render in the "
            "reader's own process");
    return std::make_unique<InProcessRenderEngine>(DocumentRenderService::renderMarkdownDocument);
}

}  // namespace

DocumentRenderService::DocumentRenderService(Scheduler& scheduler)
    : DocumentRenderService(scheduler, defaultEngine()) {}

DocumentRenderService::DocumentRenderService(Scheduler& scheduler, MarkdownPipeline pipeline)
    : DocumentRenderService(scheduler, std::make_unique<InProcessRenderEngine>(std::move(pipeline))) {}

DocumentRenderService::DocumentRenderService(Scheduler& scheduler, std::unique_ptr<RenderEngine> engine)
    : core_(std::make_shared<Core>(scheduler, std::move(engine))) {}

DocumentRenderService::~DocumentRenderService() = default;

RenderRequest DocumentRenderService::render(fs::path url, std::int64_t maxBytes,
                                            std::function<void(DocumentRenderResult)> completion,
                                            std::function<void(std::string html)> preview) {
    auto request = std::make_shared<RenderRequest::State>();
    request->url = std::move(url);
    request->maxBytes = maxBytes;
    request->wantsPreview = static_cast<bool>(preview);
    request->preview = std::move(preview);
    request->service = core_;
    request->scheduler = &core_->scheduler;
    request->completion = std::move(completion);
    Core* service = core_.get();
    core_->executor.submit([service, request] { service->attempt(request); });
    return RenderRequest(request);
}

fs::path DocumentRenderService::canonicalKey(const fs::path& url) { return normalizedDocumentPath(url); }

std::vector<fs::path> DocumentRenderService::cacheOrder() const {
    core_->waitUntilSettled();
    std::promise<std::vector<fs::path>> order;
    auto answer = order.get_future();
    Core* service = core_.get();
    core_->executor.submit([service, &order] { order.set_value(service->cacheOrder); });
    return answer.get();
}

RenderEngine& DocumentRenderService::renderEngine() { return *core_->engine; }

}  // namespace inkwarden
