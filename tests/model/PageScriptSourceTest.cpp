#include "InkwardenApp/Model/PageScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace inkwarden {
namespace {

// The script is compiled in at build time; a stale or cut-off copy would run in every page.
TEST(PageScriptSourceTest, IsTheResourceFileByteForByte)
{
    std::ifstream file(INKWARDEN_SOURCE_DIR "/InkwardenApp/Resources/page-script.js", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(pageScriptSource(), text.str());
}

}  // namespace
}  // namespace inkwarden
