#include "InkwardenApp/Model/Page/PageInterface.h"
#include "InkwardenApp/Model/Page/PageScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace inkwarden {
namespace {

// The modules are joined at build time; a module left out of the build's list, or a stale copy,
// would leave every page without it.
TEST(PageScriptSourceTest, HoldsEveryModuleByteForByteAndNothingElse) {
    const std::string_view script = pageScriptModules();
    std::size_t modulesSize = 0;
    const std::filesystem::path folder = INKWARDEN_SOURCE_DIR "/InkwardenApp/Resources/page-script";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        ASSERT_TRUE(file) << entry.path();
        std::ostringstream text;
        text << file.rdbuf();
        EXPECT_NE(script.find(text.str()), std::string_view::npos) << entry.path().filename();
        modulesSize += text.str().size();
    }
    EXPECT_EQ(script.size(), modulesSize);
}

// Everything the page script defines lives in the one object Inkwarden; the only other globals
// are the functions the host calls, by the names in PageInterface.h, so that a renamed function
// cannot leave the host calling nothing and a helper cannot be mistaken for the page's interface.
TEST(PageScriptSourceTest, DeclaresOnlyTheNamespaceAndTheHostsFunctionsAsGlobals) {
    const std::string script(pageScriptSource());
    const std::regex declaration(R"((?:^|\n)(?:var|let|const|function|class) (\w+))");
    std::set<std::string> globals;
    for (std::sregex_iterator it(script.begin(), script.end(), declaration), end; it != end; ++it) {
        globals.insert((*it)[1]);
    }
    std::set<std::string> expected(PageInterface::functionNames.begin(), PageInterface::functionNames.end());
    expected.insert("Inkwarden");
    EXPECT_EQ(globals, expected);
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
