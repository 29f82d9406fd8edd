#include "InkwardenApp/Model/Page/ResourceBundle.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace inkwarden {
namespace {

using test::TemporaryDirectory;

TEST(ResourceBundle, LooksInTheInstalledLocationFirstThenBesideTheProgram) {
    EXPECT_EQ(resourceBundleCandidates("/opt/ink/bin/inkwarden"),
              (std::vector<std::filesystem::path>{"/opt/ink/share/inkwarden/Inkwarden_InkwardenApp.bundle",
                                                  "/opt/ink/bin/Inkwarden_InkwardenApp.bundle"}));

    TemporaryDirectory prefix;
    const auto candidates = resourceBundleCandidates(prefix / "bin/inkwarden");
    std::filesystem::create_directories(candidates[1]);
    EXPECT_EQ(locateResourceBundle(candidates).root, candidates[1]);
    // A plain file of that name is no bundle.
    test::writeFile(candidates[0], "");
    EXPECT_EQ(locateResourceBundle(candidates).root, candidates[1]);
    std::filesystem::remove(candidates[0]);
    std::filesystem::create_directories(candidates[0]);
    EXPECT_EQ(locateResourceBundle(candidates).root, candidates[0]);
    EXPECT_EQ(locateResourceBundle(candidates).resourceBase(), candidates[0]);
}

TEST(ResourceBundle, TheBuiltProgramFindsTheBundleBesideIt) {
    EXPECT_EQ(resourceBundle().root, std::filesystem::path(INKWARDEN_BIN_DIR) / "Inkwarden_InkwardenApp.bundle");
}

TEST(ResourceBundleDeathTest, NoBundleStopsTheProcessWithItsMessage) {
    TemporaryDirectory prefix;
    EXPECT_DEATH(locateResourceBundle(resourceBundleCandidates(prefix / "bin/inkwarden")),
                 "Could not find resource bundle Inkwarden_InkwardenApp");
}

}  // namespace
}  // namespace inkwarden
