#include "InkwardenApp/Platform/Graphics.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace inkwarden {
namespace {

// A machine's DRM devices as folders of empty files: a GPU shows as a render node beside its card;
// a machine without one, or with a display-only card, draws in software.
TEST(GraphicsTest, AGPUIsARenderNode) {
    test::TemporaryDirectory devices;
    EXPECT_FALSE(hasGPURenderNode(devices / "missing"));
    EXPECT_FALSE(hasGPURenderNode(devices.path()));
    test::writeFile(devices / "card0", "");
    test::writeFile(devices / "by-path", "");
    EXPECT_FALSE(hasGPURenderNode(devices.path()));
    test::writeFile(devices / "renderD128", "");
    EXPECT_TRUE(hasGPURenderNode(devices.path()));
}

}  // namespace
}  // namespace inkwarden
