#include "InkwardenApp/Model/PageInterface.h"
#include "InkwardenApp/Model/PageScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace inkwarden {
namespace {

// The script is compiled in at build time; a stale or cut-off copy would run in every page.
TEST(PageScriptSourceTest, IsTheResourceFileByteForByte) {
    std::ifstream file(INKWARDEN_SOURCE_DIR "/InkwardenApp/Resources/page-script.js", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(pageScriptSource(), text.str());
}

// The host calls the page by the names in PageInterface.h; the script keeps exactly those functions
// together under one heading, so that a reader sees the page's interface in one place and a
// renamed function cannot leave the host calling nothing.
TEST(PageScriptSourceTest, KeepsTheHostsFunctionsUnderOneHeading) {
    const std::string script(pageScriptSource());
    const std::size_t heading = script.find("// Called by the host.");
    ASSERT_NE(heading, std::string::npos);

    const std::regex declaration(R"(\nfunction (\w+)\()");
    std::set<std::string> below;
    std::set<std::string> above;
    for (std::sregex_iterator it(script.begin(), script.end(), declaration), end; it != end; ++it) {
        (std::size_t(it->position()) > heading ? below : above).insert((*it)[1]);
    }
    const std::set<std::string> hostCalls(PageInterface::functionNames.begin(), PageInterface::functionNames.end());
    EXPECT_EQ(below, hostCalls);
    for (const std::string& name : hostCalls) EXPECT_FALSE(above.contains(name)) << name;
}

TEST(PageScriptSourceTest, PostsOnlyOnTheNamedChannels) {
    const std::string script(pageScriptSource());
    const std::regex post(R"(messageHandlers\.(\w+)\.postMessage)");
    std::set<std::string> posted;
    for (std::sregex_iterator it(script.begin(), script.end(), post), end; it != end; ++it) posted.insert((*it)[1]);
    EXPECT_EQ(posted,
              std::set<std::string>(PageInterface::messageChannels.begin(), PageInterface::messageChannels.end()));
}

}  // namespace
}  // namespace inkwarden
