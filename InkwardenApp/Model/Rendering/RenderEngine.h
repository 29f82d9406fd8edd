#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace inkwarden {

// How one render ended.
struct RenderOutcome {
    enum class Kind {
        rendered,  // html holds the fragment
        stopped,   // a stop was requested and the render ended without a fragment
        tooSlow,   // the render used up its processor time and was ended
        failed,    // the render ended without a fragment for another reason (its process died)
    };
    Kind kind = Kind::failed;
    std::string html;

    bool operator==(const RenderOutcome&) const = default;
};

// Where the render service turns a document's text into its HTML fragment.
class RenderEngine {
public:
    // Text to HTML fragment, front matter as a card.
    using MarkdownPipeline = std::function<std::string(std::string_view text)>;

    virtual ~RenderEngine() = default;

    // Renders text and calls done exactly once with the outcome, on whichever thread finishes the
    // work (possibly the calling one, before render returns). A stop requested through stop ends a
    // render in progress as soon as the engine can; the outcome is then `stopped`, unless the
    // fragment was already complete.
    virtual void render(std::shared_ptr<const std::string> text, std::stop_token stop,
                        std::function<void(RenderOutcome)> done) = 0;
};

// Renders with pipeline on the calling thread, to completion: stops are not seen. For tests that
// count or hold renders, and as the fallback where no helper process can be started.
class InProcessRenderEngine final : public RenderEngine {
public:
    explicit InProcessRenderEngine(MarkdownPipeline pipeline) : pipeline_(std::move(pipeline)) {}

    void render(std::shared_ptr<const std::string> text, std::stop_token stop,
                std::function<void(RenderOutcome)> done) override;

private:
    MarkdownPipeline pipeline_;
};

}  // namespace inkwarden
