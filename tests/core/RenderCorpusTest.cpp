// Replays the inputs that the render and sanitise fuzz targets grew (fuzz/corpus/) through the
// same checks, so that whatever a long fuzzing run reached stays covered by every test run, under
// the sanitisers too.

#include "fuzz/RenderChecks.h"

#include "support/FuzzCorpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;

void replay(const std::string& name, const std::function<std::string(const std::string&)>& check) {
    const auto files = test::fuzzCorpus(name);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        EXPECT_EQ(check(render_checks::readWhole(file)), "") << file.filename();
    }
}

TEST(RenderCorpus, EveryDocumentRendersToTheSameValidHTMLTwice) { replay("render", render_checks::checkRender); }

TEST(RenderCorpus, EverySnippetSanitisesCleanAndSettles) { replay("sanitize", render_checks::checkSanitize); }

}  // namespace
}  // namespace inkwarden
