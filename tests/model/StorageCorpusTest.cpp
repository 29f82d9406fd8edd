// Replays the inputs that the timeline and preferences fuzz targets grew (fuzz/corpus/) through the
// same checks, so that whatever a long fuzzing run found stays covered by every test run.

#include "fuzz/StorageChecks.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus(const std::string& name) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(INKWARDEN_SOURCE_DIR) / "fuzz" / "corpus" / name)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(StorageCorpus, EveryStoredTimelineLoadsAndSavesWhatLoadsBack) {
    const auto files = corpus("timeline");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        EXPECT_EQ(storage_checks::checkStoredTimeline(storage_checks::readWhole(file)), "") << file.filename();
    }
}

TEST(StorageCorpus, EveryPreferencesFileReadsAndTakesAWriteThatReadsBack) {
    const auto files = corpus("preferences");
    ASSERT_FALSE(files.empty());
    test::TemporaryDirectory folder;
    for (const fs::path& file : files) {
        EXPECT_EQ(storage_checks::checkPreferencesFile(folder.path(), storage_checks::readWhole(file)), "")
            << file.filename();
    }
}

}  // namespace
}  // namespace inkwarden
