// Block updates in the real engine: over a sequence of real edits of corpus documents, the page
// brought up to date block by block is the page a whole replacement gives.

#include "InkwardenApp/Model/Page/FragmentBlocks.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "support/Corpus.h"
#include "views/WebViewFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace inkwarden::test {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string render(const std::string& markdown) {
    return MarkdownRenderer::render(MarkdownRenderer::stripFrontMatter(markdown));
}

// The position of the first blank line at or after fraction of text.
std::size_t blankLineAfter(const std::string& text, double fraction) {
    const std::size_t at = text.find("\n\n", static_cast<std::size_t>(static_cast<double>(text.size()) * fraction));
    return at == std::string::npos ? text.size() : at + 1;
}

// A document's versions as a writer saves them one after another: a word changed, a section with
// code added, a reference link and its definition added, the definition changed (the link far
// above it changes), the definition removed (the link becomes text), a block deleted, and back to
// the start.
std::vector<std::string> versionsOf(const std::string& original) {
    std::vector<std::string> versions{original};
    auto next = [&](auto edit) {
        std::string text = versions.back();
        edit(text);
        versions.push_back(std::move(text));
    };
    next([](std::string& t) {
        const std::size_t word = t.find(" the ", t.size() * 2 / 5);
        if (word != std::string::npos) t.replace(word, 5, " THE ");
    });
    next([](std::string& t) {
        t.insert(blankLineAfter(t, 0.3),
                 "\n## Added section\n\nA paragraph with `code`.\n\n```js\nconst added = 1;\n```\n");
    });
    next([](std::string& t) {
        t.insert(blankLineAfter(t, 0.1), "\nSee [the guide][inkwarden-ref] first.\n");
        t += "\n\n[inkwarden-ref]: https://example.com/one\n";
    });
    next([](std::string& t) {
        const std::size_t url = t.rfind("https://example.com/one");
        t.replace(url, 23, "https://example.com/two \"Guide\"");
    });
    next([](std::string& t) { t.erase(t.rfind("\n[inkwarden-ref]:")); });
    next([](std::string& t) {
        const std::size_t start = blankLineAfter(t, 0.7);
        const std::size_t end = t.find("\n\n", start);
        if (end != std::string::npos) t.erase(start, end - start + 1);
    });
    versions.push_back(original);
    return versions;
}

constexpr const char* contentState =
    "(function () { Inkwarden.highlighting.finish();"
    " return JSON.stringify([document.getElementById('content').innerHTML, Inkwarden.headings.all.length,"
    " Inkwarden.headings.main.length, document.querySelectorAll('#content mark').length]); })()";

class ContentBlocksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentBlocksTest, BlockUpdatesLeaveThePageAWholeReplacementGives) {
    const auto corpus = test::wholeCorpus();
    if (!corpus) GTEST_SKIP() << test::wholeCorpusMissing();
    const std::filesystem::path path = *corpus / "docs" / GetParam();
    const std::vector<std::string> versions = versionsOf(readFile(path));

    WebViewFixture blocks;
    WebViewFixture whole;
    std::string shown = render(versions.front());
    blocks.loadPage(shown);
    whole.loadPage("");
    int blockUpdates = 0;
    for (std::size_t i = 1; i < versions.size(); ++i) {
        const std::string next = render(versions[i]);
        // Marks of a find leave with the content they were in.
        blocks.evaluate("findInPage('the'), 0");
        if (const auto update = FragmentBlocks::update(shown, next)) {
            ++blockUpdates;
            const ScriptCallResult result =
                blocks.callAsync("updateContentBlocks(shownShape, keepFront, keepBack, html);",
                                 {{"shownShape", update->shownShape},
                                  {"keepFront", std::to_string(update->keepFront)},
                                  {"keepBack", std::to_string(update->keepBack)},
                                  {"html", std::string(update->html)}});
            ASSERT_TRUE(result.ok) << "version " << i << ": " << result.error;
        } else {
            ASSERT_TRUE(blocks.callAsync("updateContent(html);", {{"html", next}}).ok);
        }
        ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", next}}).ok);
        EXPECT_EQ(blocks.evaluate(contentState), whole.evaluate(contentState)) << "version " << i;
        shown = next;
    }
    EXPECT_GE(blockUpdates, 5);
}

INSTANTIATE_TEST_SUITE_P(ContentBlocks, ContentBlocksTest,
                         ::testing::Values("express/Readme.md", "highlight.js/README.md", "eslint/README.md",
                                           "next/dist/docs/messages/blocking-prerender-random.md",
                                           "eslint-plugin-import/docs/rules/no-deprecated.md"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(ContentBlocksPageTest, RefusesContentItWasNotDescribedAndChangesNothing) {
    WebViewFixture page;
    page.loadPage("<p>one</p>\n\n<p>two</p>\n");
    const ScriptCallResult result =
        page.callAsync("updateContentBlocks(shownShape, keepFront, keepBack, html);",
                       {{"shownShape", "p,# h2,#"}, {"keepFront", "1"}, {"keepBack", "0"}, {"html", "<p>three</p>\n"}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(page.evaluateString("document.getElementById('content').innerHTML"), "<p>one</p>\n\n<p>two</p>\n");
}

}  // namespace
}  // namespace inkwarden::test
