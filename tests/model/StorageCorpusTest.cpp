// Replays the inputs that the timeline and preferences fuzz targets grew (fuzz/corpus/) through the
// same checks, so that whatever a long fuzzing run found stays covered by every test run.

#include "fuzz/StorageChecks.h"

#include "support/FuzzCorpus.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;

TEST(StorageCorpus, EveryStoredTimelineLoadsAndSavesWhatLoadsBack) {
    const auto files = test::fuzzCorpus("timeline");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        EXPECT_EQ(storage_checks::checkStoredTimeline(storage_checks::readWhole(file)), "") << file.filename();
    }
}

TEST(StorageCorpus, EveryPreferencesFileReadsAndTakesAWriteThatReadsBack) {
    const auto files = test::fuzzCorpus("preferences");
    ASSERT_FALSE(files.empty());
    test::TemporaryDirectory folder;
    for (const fs::path& file : files) {
        EXPECT_EQ(storage_checks::checkPreferencesFile(folder.path(), storage_checks::readWhole(file)), "")
            << file.filename();
    }
}

}  // namespace
}  // namespace inkwarden
