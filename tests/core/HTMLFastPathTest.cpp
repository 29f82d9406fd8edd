/*
 * Checks the optional shortcut sanitiser against the parsing sanitiser. Each table case states
 * whether HTMLFastPath::sanitize should answer or decline by returning nullopt, and whenever it
 * answers, its bytes must equal HTMLSanitizer::sanitizeByParsing on the same input. Each case also
 * requires the public HTMLSanitizer::sanitize to give the parser's bytes, whichever path is
 * expected. The corpus tests run every distinct raw HTML node taken from markdown through the same
 * comparison, and they also demand that more than half of those nodes take the shortcut.
 */
#include "InkwardenCore/HTMLFastPath.h"
#include "InkwardenCore/HTMLSanitizer.h"
#include "support/CaseName.h"
#include "support/Corpus.h"
#include "support/RawHTML.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace inkwarden {
namespace {

// The path a case expects: fast means HTMLFastPath::sanitize returns a string, and full means it
// returns nullopt so that only the parser handles the input.
enum class Path { fast, full };

// One table row: name labels the case, input is the raw snippet, and expected is the path it must
// take.
struct FastPathCase {
    std::string name;
    std::string input;
    Path expected;
};

// Prints only the input, so a failing parameter shows the snippet itself rather than gtest's byte
// dump of the struct.
std::ostream& operator<<(std::ostream& stream, const FastPathCase& c) { return stream << c.input; }

// Parameterised fixture; each instantiated value is one FastPathCase.
class HTMLFastPathTest : public testing::TestWithParam<FastPathCase> {};

// Every snippet the shortcut takes gives the full path's bytes; the rest it leaves alone.
TEST_P(HTMLFastPathTest, TakesOnlyWhatTheFullPathWritesTheSame) {
    const FastPathCase& c = GetParam();
    const std::optional<std::string> fast = HTMLFastPath::sanitize(c.input);
    // The match is checked in both directions, so a full case that the shortcut accepts fails here
    // just as a fast case that it declines does.
    EXPECT_EQ(fast.has_value(), c.expected == Path::fast);
    if (fast) {
        // Compared only when the shortcut answered, because a declined snippet gives nothing to
        // compare.
        EXPECT_EQ(*fast, HTMLSanitizer::sanitizeByParsing(c.input));
    }
    // Checked for every case whichever path is expected, so the public entry point must agree with
    // the parser whether or not it uses the shortcut.
    EXPECT_EQ(HTMLSanitizer::sanitize(c.input), HTMLSanitizer::sanitizeByParsing(c.input));
}

// Fast cases are markup that the shortcut must reproduce byte for byte. They include attributes
// the sanitiser rewrites or drops, unknown and upper-case names, comments, and stray end tags of
// elements such as details or a. Full cases are inputs where the parser does more than copy
// tokens: character references, tables, implied end tags, the end tags </p> and </br> (which the
// parser turns into elements), raw-text elements, duplicate attributes, carriage returns, invalid
// bytes, doctypes and foreign content.
INSTANTIATE_TEST_SUITE_P(
    HTMLFastPath, HTMLFastPathTest,
    testing::Values(
        FastPathCase{"LineBreak", "<br>", Path::fast}, FastPathCase{"LineBreakBlock", "<br/>\n", Path::fast},
        FastPathCase{"Image", "<img src=\"https://x/a.svg\" width=\"3%\" alt='a \"b\"'>", Path::fast},
        FastPathCase{"CentredParagraph", "<p align=\"center\">\n  <em>JS</em>\n  \xC2\xB7 TS\n</p>\n", Path::fast},
        FastPathCase{"LinkedImage", "<a href=\"https://x\"><img src=\"b.png\" /></a>", Path::fast},
        FastPathCase{"DetailsOpen", "<details>\n<summary>More</summary>\n", Path::fast},
        FastPathCase{"StrayEndTags", "</details>\n</a></small></T>", Path::fast},
        FastPathCase{"Keyboard", "<kbd>Ctrl</kbd>", Path::fast},
        FastPathCase{"Comment", "<!-- markdownlint-disable MD033 -->\n", Path::fast},
        FastPathCase{"CommentBetweenText", "a<!--x-->b > c", Path::fast},
        FastPathCase{"ScriptURLAndHandler", "<a href=\" javascript:x\" onclick=\"f()\" title=t>", Path::fast},
        FastPathCase{"PictureWithSrcset", "<picture><source srcset=\"a.png\" media=\"(x)\"><img src=a.png></picture>",
                     Path::fast},
        FastPathCase{"SrcsetWithScriptURL", "<img src=a.png srcset=\"b.png 1x, javascript:x 2x\">", Path::fast},
        FastPathCase{"SelfClosingSpanStaysOpen", "<span id=\"x\" />\ntext", Path::fast},
        FastPathCase{"UnknownElements", "<FixCard group=\"stream\" title=\"T\">x</FixCard><my-el>", Path::fast},
        FastPathCase{"UpperCaseNames", "<IMG SRC=a.png><P ALIGN=center>x</P>", Path::fast},
        FastPathCase{"ListItemsInList", "<ul><li>a</li><li><b>b</b></li></ul>", Path::fast},
        FastPathCase{"Headings", "<h2 align=\"center\">Formatter</h2><h3>x</h3>", Path::fast},
        FastPathCase{"UnquotedValueWithSlash", "<a href=x/>y</a>", Path::fast},
        FastPathCase{"NonBreakingSpace",
                     "<span>a\xC2\xA0"
                     "b</span>",
                     Path::fast},
        FastPathCase{"CharacterReference", "<p>a &amp; b</p>", Path::full},
        FastPathCase{"ReferenceInValue", "<a href=\"?a=1&b=2\">x</a>", Path::full},
        FastPathCase{"Table", "<table><tr><td>x</td></tr></table>", Path::full},
        FastPathCase{"TableRowAlone", "<tr>\n<td>\n", Path::full},
        FastPathCase{"ParagraphInParagraph", "<p>a<p>b", Path::full},
        FastPathCase{"DivClosesParagraph", "<p>a<div>b</div>", Path::full},
        FastPathCase{"AnchorInAnchor", "<a href=a><a href=b>", Path::full},
        FastPathCase{"Misnested", "<b><i>x</b></i>", Path::full}, FastPathCase{"StrayParagraphEnd", "</p>", Path::full},
        FastPathCase{"StrayBreakEnd", "</br>", Path::full},
        FastPathCase{"StrayEndInsideElement", "<span></a>", Path::full},
        FastPathCase{"Script", "<script>alert(1)</script>", Path::full},
        FastPathCase{"RawTextElement", "<textarea><b></textarea>", Path::full},
        FastPathCase{"Preformatted", "<pre>\nx</pre>", Path::full},
        FastPathCase{"DuplicateAttribute", "<img src=a.png SRC=b.png>", Path::full},
        FastPathCase{"AttributesRunTogether", "<a href=\"x\"title=\"y\">", Path::full},
        FastPathCase{"UnterminatedTag", "<img src=\"a.png\"", Path::full},
        FastPathCase{"LessThanInText", "a < b", Path::full}, FastPathCase{"CarriageReturn", "<br>\r\n", Path::full},
        FastPathCase{"ControlCharacter", "a\x01", Path::full}, FastPathCase{"BrokenUTF8", "a\xFF", Path::full},
        FastPathCase{"AbruptComment", "<!-->x", Path::full},
        FastPathCase{"DashesInComment", "<!-- a -- b -->", Path::full},
        FastPathCase{"Doctype", "<!DOCTYPE html>", Path::full},
        FastPathCase{"ListItemOutsideList", "<li>x", Path::full},
        FastPathCase{"HeadingInHeading", "<h1><h2>x", Path::full},
        FastPathCase{"ForeignContent", "<svg><a href=x>", Path::full},
        FastPathCase{"JSXAttribute", "<div\n  style={{\n    padding: '1.25rem'\n  }}\n>", Path::full}),
    test::CaseName());

// Every distinct raw HTML node of markdown that the shortcut takes gives the full parse's bytes;
// most of them take it.
void expectTheFullPathsBytes(const std::string& markdown) {
    // Duplicates are skipped before any counting, so a snippet repeated many times in the markdown
    // raises neither taken nor the denominator.
    std::set<std::string> distinct;
    std::size_t taken = 0;
    for (const std::string& html : test::rawHTMLOf(markdown)) {
        if (!distinct.insert(html).second) continue;
        const std::optional<std::string> fast = HTMLFastPath::sanitize(html);
        // A declined snippet is not a failure here; it only counts against the ratio below.
        if (!fast) continue;
        ++taken;
        // Streams the snippet into the failure message so that a mismatch names its input.
        EXPECT_EQ(*fast, HTMLSanitizer::sanitizeByParsing(html)) << "input: " << html;
    }
    // The shortcut exists for these snippets: most distinct ones in real documents take it.
    EXPECT_GT(taken * 2, distinct.size()) << taken << " of " << distinct.size();
}

// Joins the fixture documents with blank lines between them, so that the ratio is taken over the
// distinct snippets of all fixtures together rather than per document.
TEST(HTMLFastPathCorpusTest, EveryRawHTMLNodeOfRealDocumentsGivesTheFullPathsBytes) {
    std::string documents;
    for (const std::string& document : test::fixtureDocuments()) documents += document + "\n\n";
    expectTheFullPathsBytes(documents);
}

// Runs only when the whole corpus is available; otherwise the test is reported as skipped, with
// the reason given by wholeCorpusMissing.
TEST(HTMLFastPathCorpusTest, EveryRawHTMLNodeOfTheWholeCorpusGivesTheFullPathsBytes) {
    if (!test::wholeCorpus()) GTEST_SKIP() << test::wholeCorpusMissing();
    expectTheFullPathsBytes(test::corpusFileOrExit("all.md"));
}

}  // namespace
}  // namespace inkwarden
