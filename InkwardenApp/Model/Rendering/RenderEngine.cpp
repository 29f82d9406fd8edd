/*
 * Runs the pipeline synchronously on the caller's thread and hands its fragment straight to done,
 * always as a rendered outcome.
 */
#include "InkwardenApp/Model/Rendering/RenderEngine.h"

#include <utility>

namespace inkwarden {

void InProcessRenderEngine::render(std::shared_ptr<const std::string> text, std::stop_token,
                                   std::function<void(RenderOutcome)> done) {
    done(RenderOutcome{RenderOutcome::Kind::rendered, pipeline_(*text)});
}

}  // namespace inkwarden
