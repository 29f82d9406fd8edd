#pragma once

#include "InkwardenApp/Model/Rendering/RenderEngine.h"
#include "InkwardenApp/Model/Rendering/SharedText.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/SerialExecutor.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace inkwarden {

// Why a document could not be shown.
enum class DocumentReadError {
    notFound = 0,    // no file exists at the path
    tooLarge = 1,    // the file's size is above the caller's limit; its content was not read
    unreadable = 2,  // attributes or content cannot be read or decoded, or the request was cancelled
    tooSlow = 3,     // the file was read, but rendering it used up the time a render may take
};

// A document's whole decoded text (front matter included) and its rendered HTML fragment, shared
// with the render cache and with whoever keeps them, and the title its front matter gives it.
struct RenderedDocument {
    SharedText text;
    SharedText html;
    std::optional<std::string> title;  // front matter's "title", for the header bar to name the document by
    bool operator==(const RenderedDocument&) const = default;
};

// The outcome of one render request: the rendered document or the reason there is none.
class DocumentRenderResult {
public:
    // A successful render of text to html; title is the front matter's.
    static DocumentRenderResult success(SharedText text, SharedText html,
                                        std::optional<std::string> title = std::nullopt);
    // A failed read.
    static DocumentRenderResult failure(DocumentReadError error);

    bool isSuccess() const { return std::holds_alternative<RenderedDocument>(value_); }
    // The rendered document; only for a success.
    const RenderedDocument& document() const { return std::get<RenderedDocument>(value_); }
    // The reason of a failure; only for a failure.
    DocumentReadError error() const { return std::get<DocumentReadError>(value_); }

    bool operator==(const DocumentRenderResult&) const = default;

private:
    explicit DocumentRenderResult(std::variant<RenderedDocument, DocumentReadError> value) : value_(std::move(value)) {}
    std::variant<RenderedDocument, DocumentReadError> value_;
};

// The identity of one version of a file, taken from its attributes before its content is read.
struct FileFingerprint {
    std::int64_t size = 0;
    double modifiedAt = 0;     // seconds since 1970 with the fraction kept; compared exactly
    std::uint64_t fileID = 0;  // inode number
    bool operator==(const FileFingerprint&) const = default;
};

// The handle of one render request. Cancelling it lets the request end early as its algorithm
// allows, and the completion still runs; destroying or assigning over the handle cancels the
// request and also drops the completion, so an owner that goes away is never called back.
// Interface thread only.
class RenderRequest {
public:
    struct State;

    RenderRequest() = default;
    explicit RenderRequest(std::shared_ptr<State> state);
    RenderRequest(RenderRequest&& other) noexcept;
    RenderRequest& operator=(RenderRequest&& other) noexcept;
    RenderRequest(const RenderRequest&) = delete;
    RenderRequest& operator=(const RenderRequest&) = delete;
    ~RenderRequest();

    // Marks the request cancelled: a pause between read attempts ends at once, a changed file is
    // no longer rendered, and a render in progress is stopped (the answer is then
    // failure(unreadable)).
    void cancel();
    // True once cancel() was called.
    bool isCancelled() const;

private:
    void release();
    std::shared_ptr<State> state_;
};

// The one road from a Markdown file on disk to the text and HTML that a pane shows. Reads run one
// at a time on the service's own thread: a read under a size limit with two retries 35 ms apart,
// a fingerprint, and a render unless the 64-entry cache holds this very version. Renders go to a
// render engine, by default helper processes, so that a document which takes long to render holds
// up neither the reads nor the renders of other requests, and one that takes too long is stopped
// (failure(tooSlow)); a version that was too slow is not tried again until the file changes.
// Answers arrive on the interface thread.
class DocumentRenderService {
public:
    static constexpr std::size_t maxCacheEntries = 64;
    static constexpr int readAttempts = 3;
    static constexpr Duration retryDelay = std::chrono::milliseconds(35);
    // A document longer than this whose render a caller previews is first rendered in part: its
    // opening of about previewBytes (DocumentOpening), which a reader sees while the whole renders.
    // A few screens are enough: the whole follows within a second, and every byte more of the
    // opening is styled and laid out by a page that is loading beside that render.
    static constexpr std::size_t previewThresholdBytes = 512 * 1024;
    static constexpr std::size_t previewBytes = 16 * 1024;

    // Text to HTML fragment, front matter as a card.
    using MarkdownPipeline = RenderEngine::MarkdownPipeline;
    // The whole document with the Markdown renderer: front matter card, then the Markdown.
    static std::string renderMarkdownDocument(std::string_view text);

    // A service that answers on scheduler's interface thread and renders in helper processes
    // (in this process when the helper program cannot be found).
    explicit DocumentRenderService(Scheduler& scheduler);
    // A service that renders with pipeline on its own thread, one request at a time.
    DocumentRenderService(Scheduler& scheduler, MarkdownPipeline pipeline);
    // A service that renders with engine.
    DocumentRenderService(Scheduler& scheduler, std::unique_ptr<RenderEngine> engine);
    // Stops the renders in progress and the service's thread; answers still owed to the interface
    // thread are delivered, pauses still pending end without effect.
    ~DocumentRenderService();
    DocumentRenderService(const DocumentRenderService&) = delete;
    DocumentRenderService& operator=(const DocumentRenderService&) = delete;

    // The process-wide service on the GLib main loop, created on first use and never destroyed.
    // Built in Views/Desktop/SharedInstances.cpp with the other production instances.
    static DocumentRenderService& shared();

    // Reads, renders and caches the file at url, accepting at most maxBytes bytes, and calls
    // completion once with the result on the interface thread unless the handle is dropped first.
    // With preview, a long document that has to be rendered also has its opening rendered beside
    // it, and preview receives that fragment on the interface thread if it is ready before the
    // whole; it is never cached, and the completion follows as always.
    [[nodiscard]] RenderRequest render(std::filesystem::path url, std::int64_t maxBytes,
                                       std::function<void(DocumentRenderResult)> completion,
                                       std::function<void(std::string html)> preview = {});

    // The cache key of url: made absolute, "." and ".." removed, symbolic links resolved.
    static std::filesystem::path canonicalKey(const std::filesystem::path& url);

    // The cache's recency order, least recent first, as the service's thread sees it once the
    // requests queued before this call have run their current step, renders included. Blocks; for
    // tests and diagnostics, never from inside a completion that the service waits for.
    std::vector<std::filesystem::path> cacheOrder() const;

    // The engine that renders for this service. For tests and diagnostics.
    RenderEngine& renderEngine();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace inkwarden
