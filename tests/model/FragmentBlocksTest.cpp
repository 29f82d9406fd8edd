/*
 * Checks FragmentBlocks::split and FragmentBlocks::update. split cuts an HTML fragment into
 * top-level blocks, each with a shape string, or refuses it with nullopt. update compares the
 * blocks of the shown fragment with those of the next one. It reports how many equal blocks to
 * keep at each end, the HTML of the blocks in between, and the shape of the shown side. A
 * parameterized test runs the split cases, and three plain tests trace update.
 */
#include "InkwardenApp/Model/Page/FragmentBlocks.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

using ::testing::ElementsAre;

// One split input. A present shapes value lists the shape of each expected block in order.
struct SplitCase {
    const char* name;
    std::string html;
    std::optional<std::vector<std::string>> shapes;  // nullopt: the fragment is not split
};

class FragmentBlocksSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(FragmentBlocksSplitTest, SplitsAtTopLevelElementsOnly) {
    const SplitCase& c = GetParam();
    const auto blocks = FragmentBlocks::split(c.html);
    // split must refuse exactly the inputs whose case has no shapes.
    ASSERT_EQ(blocks.has_value(), c.shapes.has_value());
    if (!blocks) return;
    std::vector<std::string> shapes;
    std::string joined;
    for (const FragmentBlock& block : *blocks) {
        shapes.push_back(block.shape);
        joined += block.html;
    }
    EXPECT_EQ(shapes, *c.shapes);
    // The joined HTML equals the input, so a split neither drops nor adds a byte, including the
    // whitespace between blocks.
    EXPECT_EQ(joined, c.html);
}

// As these cases show, text before the first element joins that element's block, and # marks text
// in a shape. Unclosed or misnested tags, stray end tags and raw-text, plaintext, noscript and
// template elements are refused. So are table parts outside a table, nested anchors, comments and
// self-closing non-void tags.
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

// Shown and next both split into four blocks. Only the heading at the front and "three" at the
// back match, giving one kept at each end.
TEST(FragmentBlocksTest, UpdateKeepsTheEqualBlocksAtBothEnds) {
    const std::string shown = "<h1 id=\"a\">A</h1>\n\n<p>one</p>\n\n<p>two</p>\n\n<p>three</p>\n";
    const std::string next = "<h1 id=\"a\">A</h1>\n\n<p>one!</p>\n\n<ul>\n<li>x</li>\n</ul>\n\n<p>three</p>\n";
    const auto update = FragmentBlocks::update(shown, next);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->keepFront, 1u);
    EXPECT_EQ(update->keepBack, 1u);
    // The middle blocks carry their trailing blank lines, because each block keeps the whitespace
    // after it.
    EXPECT_EQ(update->html, "<p>one!</p>\n\n<ul>\n<li>x</li>\n</ul>\n\n");
    // The shown shape joins the block shapes with single spaces.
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

    // "<p>two</p>\n" matches the last shown block, but "<p>one</p>\n\n" differs, so only the back
    // is kept. The empty HTML drops the first block with nothing in its place.
    const std::string shorter = "<p>two</p>\n";
    const auto removed = FragmentBlocks::update(shown, shorter);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->keepFront, 0u);
    EXPECT_EQ(removed->keepBack, 1u);
    EXPECT_EQ(removed->html, "");
}

// update fails in three cases: nothing matches at either end, the xmp side cannot be split, or the
// shown side is empty and has no block to keep.
TEST(FragmentBlocksTest, NoUpdateWhenNothingAtEitherEndIsKeptOrASideCannotBeSplit) {
    EXPECT_FALSE(FragmentBlocks::update("<p>a</p>\n", "<p>b</p>\n"));
    EXPECT_FALSE(FragmentBlocks::update("<p>a</p>\n\n<p>b</p>\n", "<p>a</p>\n\n<xmp>b</xmp>\n"));
    EXPECT_FALSE(FragmentBlocks::update("", "<p>a</p>\n"));
}

}  // namespace
}  // namespace inkwarden
