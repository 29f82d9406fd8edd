#include "InkwardenApp/Model/FragmentBlocks.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

using ::testing::ElementsAre;

struct SplitCase {
    const char* name;
    std::string html;
    std::optional<std::vector<std::string>> shapes;  // nullopt: the fragment is not split
};

class FragmentBlocksSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(FragmentBlocksSplitTest, SplitsAtTopLevelElementsOnly) {
    const SplitCase& c = GetParam();
    const auto blocks = FragmentBlocks::split(c.html);
    ASSERT_EQ(blocks.has_value(), c.shapes.has_value());
    if (!blocks) return;
    std::vector<std::string> shapes;
    std::string joined;
    for (const FragmentBlock& block : *blocks) {
        shapes.push_back(block.shape);
        joined += block.html;
    }
    EXPECT_EQ(shapes, *c.shapes);
    EXPECT_EQ(joined, c.html);
}

INSTANTIATE_TEST_SUITE_P(
    FragmentBlocks, FragmentBlocksSplitTest,
    testing::Values(
        SplitCase{"Empty", "", std::vector<std::string>{}},
        SplitCase{"RenderedBlocks",
                  "<h1 id=\"t\">T</h1>\n\n<p>a <em>b</em></p>\n\n<hr>\n\n<pre><code>&lt;x&gt;\n\n</code></pre>\n",
                  std::vector<std::string>{"h1,#", "p,#", "hr,#", "pre,#"}},
        SplitCase{"NestedListsAndQuotes",
                  "<ul>\n<li><p>a</p>\n<ol "
                  "start=\"3\">\n<li>b</li>\n</ol>\n</li>\n</ul>\n\n<blockquote>\n<p>q</p>\n</blockquote>\n",
                  std::vector<std::string>{"ul,#", "blockquote,#"}},
        SplitCase{"Table", "<table>\n<thead>\n<tr>\n<th style=\"text-align:left\">a</th>\n</tr>\n</thead>\n</table>\n",
                  std::vector<std::string>{"table,#"}},
        SplitCase{"LeadingTextAndInlineRawHTML", "x <b>y</b><img src=\"a.png\">\n",
                  std::vector<std::string>{"#,b", "img,#"}},
        SplitCase{"TaskItemsKeepTheirParagraphEnd",
                  "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" disabled> a</p>\n</li>\n</ul>\n",
                  std::vector<std::string>{"ul,#"}},
        SplitCase{"TopLevelParagraphEnd", "</p>\n<p>a</p>", std::vector<std::string>{"p,#", "p"}},
        SplitCase{"AttributeNamesWithQuotesAndLessThan",
                  "<fixcard snippets=\"{[\" '<suspense=\"\" fallback=\"{…}\">x</fixcard>\n",
                  std::vector<std::string>{"fixcard,#"}},
        SplitCase{"QuotedGreaterThan", "<a href=\"x\" title=\"a>b\">t</a>", std::vector<std::string>{"a"}},
        SplitCase{"Unclosed", "<p>a", std::nullopt}, SplitCase{"Misnested", "<b><i>x</b></i>", std::nullopt},
        SplitCase{"StrayEndTag", "</div>", std::nullopt},
        SplitCase{"ParagraphEndInsideParagraph", "<p><b></p></b>", std::nullopt},
        SplitCase{"RawTextElement", "<p>a</p>\n<xmp><p></xmp>", std::nullopt},
        SplitCase{"Plaintext", "<plaintext>rest", std::nullopt},
        SplitCase{"NoscriptWithScriptsOn", "<noscript><p>a</p></noscript>", std::nullopt},
        SplitCase{"Template", "<template><td>x</td></template>", std::nullopt},
        SplitCase{"TablePartOutsideTable", "<div><td>x</td></div>", std::nullopt},
        SplitCase{"AnchorInAnchor", "<a href=\"x\"><a href=\"y\">b</a></a>", std::nullopt},
        SplitCase{"Comment", "<!-- x --><p>a</p>", std::nullopt},
        SplitCase{"SelfClosingNonVoid", "<div/>x", std::nullopt}),
    inkwarden::test::CaseName());

TEST(FragmentBlocksTest, UpdateKeepsTheEqualBlocksAtBothEnds) {
    const std::string shown = "<h1 id=\"a\">A</h1>\n\n<p>one</p>\n\n<p>two</p>\n\n<p>three</p>\n";
    const std::string next = "<h1 id=\"a\">A</h1>\n\n<p>one!</p>\n\n<ul>\n<li>x</li>\n</ul>\n\n<p>three</p>\n";
    const auto update = FragmentBlocks::update(shown, next);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->keepFront, 1u);
    EXPECT_EQ(update->keepBack, 1u);
    EXPECT_EQ(update->html, "<p>one!</p>\n\n<ul>\n<li>x</li>\n</ul>\n\n");
    EXPECT_EQ(update->shownShape, "h1,# p,# p,# p,#");
}

TEST(FragmentBlocksTest, UpdateOfAnAppendedOrRemovedBlock) {
    const std::string shown = "<p>one</p>\n\n<p>two</p>\n";
    const std::string longer = shown + "\n<p>three</p>\n";
    const auto appended = FragmentBlocks::update(shown, longer);
    ASSERT_TRUE(appended);
    // "<p>two</p>\n" gained the line feed that separates it from the new block, so it is sent again.
    EXPECT_EQ(appended->keepFront, 1u);
    EXPECT_EQ(appended->keepBack, 0u);
    EXPECT_EQ(appended->html, "<p>two</p>\n\n<p>three</p>\n");

    const std::string shorter = "<p>two</p>\n";
    const auto removed = FragmentBlocks::update(shown, shorter);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->keepFront, 0u);
    EXPECT_EQ(removed->keepBack, 1u);
    EXPECT_EQ(removed->html, "");
}

TEST(FragmentBlocksTest, NoUpdateWhenNothingAtEitherEndIsKeptOrASideCannotBeSplit) {
    EXPECT_FALSE(FragmentBlocks::update("<p>a</p>\n", "<p>b</p>\n"));
    EXPECT_FALSE(FragmentBlocks::update("<p>a</p>\n\n<p>b</p>\n", "<p>a</p>\n\n<xmp>b</xmp>\n"));
    EXPECT_FALSE(FragmentBlocks::update("", "<p>a</p>\n"));
}

// The parts of a fragment as the page cuts them: the first, then rest cut at cuts, which count
// UTF-16 code units.
std::vector<std::string> pageParts(const FragmentParts& parts) {
    // The byte offset in rest at which each UTF-16 unit offset falls (a unit inside a pair maps to
    // the pair's start; a cut never falls there).
    std::vector<std::size_t> byteAt;
    for (std::size_t i = 0; i < parts.rest.size();) {
        const auto lead = static_cast<unsigned char>(parts.rest[i]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        byteAt.insert(byteAt.end(), width == 4 ? 2 : 1, i);
        i += width;
    }
    byteAt.push_back(parts.rest.size());

    std::vector<std::size_t> bounds{0};
    std::stringstream cuts(parts.cuts);
    for (std::string cut; std::getline(cuts, cut, ',');) bounds.push_back(byteAt.at(std::stoul(cut)));
    bounds.push_back(parts.rest.size());
    std::vector<std::string> pieces{std::string(parts.first)};
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        pieces.emplace_back(parts.rest.substr(bounds[b], bounds[b + 1] - bounds[b]));
    }
    return pieces;
}

TEST(FragmentBlocksTest, PartsCutAtBlockStartsWithOffsetsInUTF16) {
    // Four blocks of 12 to 16 bytes; "é" is two bytes and one unit, "😀" four bytes and two units.
    const std::string html = "<p>aaaaaa</p>\n<p>é😀bb</p>\n<h2>cc</h2>\n<p>😀😀d</p>\n";
    const auto parts = FragmentBlocks::parts(html, 10, 10);
    ASSERT_TRUE(parts);
    EXPECT_THAT(pageParts(*parts), ElementsAre("<p>aaaaaa</p>\n", "<p>é😀bb</p>\n", "<h2>cc</h2>\n", "<p>😀😀d</p>\n"));

    const auto two = FragmentBlocks::parts(html, 20, 1000);
    ASSERT_TRUE(two);
    EXPECT_THAT(pageParts(*two), ElementsAre("<p>aaaaaa</p>\n<p>é😀bb</p>\n", "<h2>cc</h2>\n<p>😀😀d</p>\n"));
    EXPECT_EQ(two->cuts, "");
}

// A page showing "<p>aaaaaa</p>\n" (a document's opening) grows into the whole, whose first block
// ends in a blank line: the rest starts with that blank text, and cuts count from it.
TEST(FragmentBlocksTest, TheRestAfterWhatThePageShowsMayStartWithBlankText) {
    const std::string html = "<p>aaaaaa</p>\n\n<p>é😀bb</p>\n<h2>cc</h2>\n";
    const auto rest = FragmentBlocks::restAfter(html, 14, 10);
    ASSERT_TRUE(rest);
    EXPECT_THAT(pageParts(*rest), ElementsAre("<p>aaaaaa</p>\n", "\n<p>é😀bb</p>\n", "<h2>cc</h2>\n"));
    EXPECT_EQ(FragmentBlocks::restAfter(html, 15, 10)->first, "<p>aaaaaa</p>\n\n");
    EXPECT_FALSE(FragmentBlocks::restAfter(html, 10, 10));  // inside a block
    EXPECT_FALSE(FragmentBlocks::restAfter(html, html.size(), 10));
}

TEST(FragmentBlocksTest, NoPartsForShortOrUnsplittableFragments) {
    EXPECT_FALSE(FragmentBlocks::parts("<p>a</p>\n<p>b</p>\n", 100, 10));    // all of it fits the first part
    EXPECT_FALSE(FragmentBlocks::parts("<p>aaaaaaaaaaaaaaaa</p>\n", 4, 4));  // one block
    EXPECT_FALSE(FragmentBlocks::parts("<p>a</p>\n<xmp>b</xmp>\n<p>c</p>\n", 4, 4));
}

}  // namespace
}  // namespace inkwarden
