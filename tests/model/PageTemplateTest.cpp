#include "InkwardenApp/Model/Page/PageTemplate.h"

#include "InkwardenApp/Platform/GLibPtr.h"

#include "InkwardenCore/MarkdownRenderer.h"
#include "support/TemporaryDirectory.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

const std::filesystem::path builtBundle = std::filesystem::path(INKWARDEN_BIN_DIR) / "Inkwarden_InkwardenApp.bundle";

TEST(PageAssets, InlinesEveryExactFontReferenceAndLeavesEveryOtherSpellingAlone) {
    TemporaryDirectory bundle;
    writeFile(bundle / "styles/inkwarden.css",
              "a{src:url('fonts/Newsreader-Variable.ttf') format('truetype')}\n"
              "b{src:url('fonts/Newsreader-Variable.ttf') format('truetype'), local(x)}\n"
              "c{src:url(\"fonts/GeistMono-Variable.ttf\") format('truetype')}\n"
              "d{src:url( 'fonts/GeistMono-Variable.ttf' ) format('truetype')}\n"
              "e{src:url('fonts/GeistMono-Variable.ttf') format(\"truetype\")}\n"
              "f{src:url('fonts/GeistMono-Variable.ttf') format('truetype')}\n"
              "g{src:url('fonts/Geist-Variable.ttf') format('truetype')}\n");
    // Bytes whose standard base64 needs "+", "/" and padding.
    writeFile(bundle / "fonts/Newsreader-Variable.ttf", std::string("\xfb\xff\x00", 3));
    writeFile(bundle / "fonts/GeistMono-Variable.ttf", "mono");
    // Geist-Variable.ttf is missing: its reference stays.
    writeFile(bundle / "js/highlight.min.js", "var hljs={};");

    const PageAssets assets = loadPageAssets(bundle.path());

    EXPECT_EQ(assets.styleSheet,
              "a{src:url('data:font/ttf;base64,+/8A') format('truetype')}\n"
              "b{src:url('data:font/ttf;base64,+/8A') format('truetype'), local(x)}\n"
              "c{src:url(\"fonts/GeistMono-Variable.ttf\") format('truetype')}\n"
              "d{src:url( 'fonts/GeistMono-Variable.ttf' ) format('truetype')}\n"
              "e{src:url('fonts/GeistMono-Variable.ttf') format(\"truetype\")}\n"
              "f{src:url('data:font/ttf;base64,bW9ubw==') format('truetype')}\n"
              "g{src:url('fonts/Geist-Variable.ttf') format('truetype')}\n");
    EXPECT_EQ(assets.highlighterScript, "var hljs={};");
}

TEST(PageAssets, UnreadableOrUndecodableFilesGiveTheirFallbacks) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        PageAssets expected;
    };
    const std::vector<Case> cases = {
        {"empty bundle", {}, {"/* CSS not found */", ""}},
        {"not UTF-8",
         {{"styles/inkwarden.css", "body{}\xff"}, {"js/highlight.min.js", "\xc3("}},
         {"/* CSS not found */", ""}},
        {"fonts without a style sheet",
         {{"fonts/Geist-Variable.ttf", "x"}, {"js/highlight.min.js", "hl"}},
         {"/* CSS not found */", "hl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory bundle;
        for (const auto& [path, bytes] : c.files) writeFile(bundle / path, bytes);
        EXPECT_EQ(loadPageAssets(bundle.path()), c.expected);
    }
}

TEST(PageAssets, TheBuiltBundleHasAllThreeFontsInlinedByteForByte) {
    const PageAssets& assets = pageAssets();
    EXPECT_EQ(&assets, &pageAssets());
    EXPECT_EQ(assets.styleSheet.find("url('fonts/"), std::string::npos) << "a font was not inlined";
    EXPECT_NE(assets.highlighterScript.find("hljs"), std::string::npos);

    std::vector<std::string> inlined;
    const std::string prefix = "url('data:font/ttf;base64,";
    for (auto at = assets.styleSheet.find(prefix); at != std::string::npos;
         at = assets.styleSheet.find(prefix, at + 1)) {
        const auto start = at + prefix.size();
        const std::string encoded = assets.styleSheet.substr(start, assets.styleSheet.find('\'', start) - start);
        gsize length = 0;
        const GLibPtr<guchar> decoded(g_base64_decode(encoded.c_str(), &length));
        inlined.emplace_back(reinterpret_cast<char*>(decoded.get()), length);
    }
    std::vector<std::string> files;
    for (const PageFont& font : pageFonts) files.push_back(readFile(builtBundle / "fonts" / font.file));
    EXPECT_EQ(inlined, files);
}

TEST(PageTemplate, ThemeAttributeForcesOnlyLightAndDark) {
    EXPECT_EQ(themeAttribute(std::nullopt), "");
    EXPECT_EQ(themeAttribute(AppearanceMode::automatic), "");
    EXPECT_EQ(themeAttribute(AppearanceMode::light), " data-theme=\"light\"");
    EXPECT_EQ(themeAttribute(AppearanceMode::dark), " data-theme=\"dark\"");
}

TEST(PageTemplate, BuildsTheShellByteForByteAndInsertsTheFragmentVerbatim) {
    const std::string& styleSheet = pageAssets().styleSheet;
    auto page = [&](const std::string& rootAttributes, const std::string& fragment) {
        return "<!DOCTYPE html>\n<html lang=\"en\"" + rootAttributes +
               ">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, "
               "initial-scale=1\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
               "script-src 'none'; style-src 'unsafe-inline'; font-src data:; img-src file: data: https: http:; "
               "base-uri 'none'; object-src 'none'; frame-src 'none'; form-action 'none';\">\n<style>" +
               styleSheet + "</style>\n</head>\n<body>\n<article id=\"content\">" + fragment +
               "</article>\n</body>\n</html>";
    };
    EXPECT_EQ(buildPageHTML("", ""), page("", ""));
    EXPECT_EQ(buildPageHTML("", themeAttribute(AppearanceMode::dark)), page(" data-theme=\"dark\"", ""));
    const std::string hostile = "<p>a</p></article></body><script>x()</script>&amp;\xff";
    EXPECT_EQ(buildPageHTML(hostile, themeAttribute(AppearanceMode::light)), page(" data-theme=\"light\"", hostile));
}

TEST(PageTemplate, TheRenderToolWritesTheWholePage) {
    TemporaryDirectory directory;
    writeFile(directory / "doc.md", "---\ntitle: t\n---\n# Caf\xE9\n\n| a |\n|---|\n| 1 |\n");
    const std::string command = std::string(INKWARDEN_BIN_DIR) + "/inkwarden-render --page "
                                + (directory / "doc.md").string() + " >" + (directory / "page.html").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The document is decoded as ISO 8859-1, since it is not UTF-8.
    const std::string fragment =
        MarkdownRenderer::renderDocument("---\ntitle: t\n---\n# Caf\u00E9\n\n| a |\n|---|\n| 1 |\n").html;
    EXPECT_EQ(readFile(directory / "page.html"), buildPageHTML(fragment, ""));
}

}  // namespace
}  // namespace inkwarden
