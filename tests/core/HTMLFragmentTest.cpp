#include "InkwardenCore/HTMLFragment.h"

#include "support/Corpus.h"
#include "support/RawHTML.h"

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

std::string reserialized(std::string_view html) {
    std::optional<HTMLFragment> fragment = HTMLFragment::parse(html);
    EXPECT_TRUE(fragment.has_value()) << "input: " << html;
    return fragment ? fragment->innerHTML() : std::string();
}

struct Case {
    std::string input;
    std::string expected;
};

TEST(HTMLFragmentTest, SerializesAsTheHTMLStandardDoes) {
    const std::vector<Case> cases{
        {"<p title='a\"b&c'>x&nbsp;y< z &amp; \xC2\xA0</p>",
         "<p title=\"a&quot;b&amp;c\">x&nbsp;y&lt; z &amp; &nbsp;</p>"},
        {"<p a\"b c'd <e/=f>", "<p a\"b=\"\" c'd=\"\" <e=\"\" =f=\"\"></p>"},
        {std::string("<p a\r\0=b c>", 12), "<p a=\"\" c=\"\"></p>"},
        {"<br><img src=a><input disabled><hr/><wbr>", "<br><img src=\"a\"><input disabled=\"\"><hr><wbr>"},
        {"<DIV ID=x Class=\"c\">t</Div>", "<div id=\"x\" class=\"c\">t</div>"},
        {"<Foo-Bar DATA-X=1>t</FOO-bar>", "<foo-bar data-x=\"1\">t</foo-bar>"},
        {"<x-\xC3\x84>t", "<x-\xC3\x84>t</x-\xC3\x84>"},
        {"<!--c--><?pi x?>", "<!--c--><!--?pi x?-->"},
        {"<template><td>x</td></template>", "<template><td>x</td></template>"},
        {"<table><tr><td>1</table>", "<table><tbody><tr><td>1</td></tr></tbody></table>"},
        {"<a href=x>1<a href=y>2", "<a href=\"x\">1</a><a href=\"y\">2</a>"},
        {"<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject></svg>",
         "<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject></svg>"},
        {"<svg xlink:href=\"a\" xml:lang=\"en\" xmlns:xlink=\"l\"></svg>",
         "<svg xlink:href=\"a\" xml:lang=\"en\" xmlns:xlink=\"l\"></svg>"},
        {"<math><mi><![CDATA[a<b]]></mi></math>", "<math><mi>a&lt;b</mi></math>"},
        // Raw text is written as it stands; noscript is parsed with scripting off, so not raw.
        {"<xmp>a<b>&amp;</xmp><noembed><i>&lt;</noembed>", "<xmp>a<b>&amp;</xmp><noembed><i>&lt;</noembed>"},
        {"<noframes></p>&</noframes><style>a>b</style>", "<noframes></p>&</noframes><style>a>b</style>"},
        {"<noscript>a<b>&amp;</b>&lt;</noscript>", "<noscript>a<b>&amp;</b>&lt;</noscript>"},
        {"<textarea>a<b>&amp;</textarea><title><i></title>",
         "<textarea>a&lt;b&gt;&amp;</textarea><title>&lt;i&gt;</title>"},
    };
    for (const Case& c : cases) EXPECT_EQ(reserialized(c.input), c.expected) << "input: " << c.input;
}

// Where the standard's algorithm loses information, the output is chosen to parse back the same.
TEST(HTMLFragmentTest, SerializesWhatAParserWouldOtherwiseChange) {
    const std::vector<Case> cases{
        // "<" and ">" in attribute values.
        {"<p title=\"a<b>c\">", "<p title=\"a&lt;b&gt;c\"></p>"},
        // A parser drops the line feed right after <pre>, <textarea> and <listing>.
        {"<pre>\n\nx</pre>", "<pre>\n\nx</pre>"},
        {"<pre>\nx</pre>", "<pre>x</pre>"},
        {"<textarea>\n\nx</textarea><listing>\n\ny</listing>", "<textarea>\n\nx</textarea><listing>\n\ny</listing>"},
        // Characters from references that the input stream would turn into a line feed or U+FFFD.
        {"a&#13;b<p title=\"&#13;&#1;\"></p>", "a&#13;b<p title=\"&#13;&#1;\"></p>"},
        {"&#6;&#x0B;&#x7F;&#x81;&#x9D;&#xFDD0;&#xFFFE;&#x1FFFF;&#x10FFFF;",
         "&#6;&#11;&#127;&#129;&#157;&#64976;&#65534;&#131071;&#1114111;"},
        {"&#9;&#10;&#12;&#x80;&#xFFFD;&#xFDCF;", "\t\n\f\xE2\x82\xAC\xEF\xBF\xBD\xEF\xB7\x8F"},
        // Everything after a plaintext start tag is text, end tags included.
        {"<div><plaintext>a</div>b", "<div><plaintext>a</div>b"},
        {"<table>x<plaintext>abc", "x<plaintext>abc<table>"},
    };
    for (const Case& c : cases) EXPECT_EQ(reserialized(c.input), c.expected) << "input: " << c.input;
}

// Parse, serialise, parse and serialise again: the two serialisations are the same.
void expectRoundTrip(std::string_view html) {
    const std::string once = reserialized(html);
    EXPECT_EQ(reserialized(once), once) << "input: " << html;
}

TEST(HTMLFragmentTest, OutputParsesBackToTheSameTree) {
    const std::vector<std::string> snippets{
        "<p>a<b>b<i>c</p>d",
        "<b><p>x</b>y</p>",
        "<a><div><a>x</a></div></a>",
        "<table><a>1<tr><td>2</td></tr>3</table>4",
        "<table> <tr> <td>a</td> </tr> </table>",
        "<table><caption>c<table><td>x</table></caption></table>",
        "<select><option>a<optgroup><option>b</select>",
        "<ul><li>a<li>b<ol><li>c</ul>",
        "<dl><dt>a<dd>b<dt>c</dl>",
        "<ruby>a<rb>b<rt>c<rp>d</ruby>",
        "<p><button><div>x</div></button></p>",
        "<h1><h2>x</h1></h2>",
        "<template><tr><td>a</td></tr></template><template><template>x</template></template>",
        "<noscript><p title=\"</noscript><img src=x>\">",
        "<xmp></xmp><img src=x></xmp>",
        "<pre>\n\n\nx</pre><textarea>\r\n\r\nx</textarea>",
        "<div><plaintext>a</div><p>b</p>",
        "<table><tr><td>x</td></tr><plaintext>abc",
        "a&#13;&#10;b&#0;c&#x80;d",
        "<p title=\"&quot;&apos;&lt;&gt;&amp;&nbsp;\">&quot;&apos;&lt;&gt;&amp;&nbsp;</p>",
        "<svg><desc><b>x</b></desc><p>y</svg>",
        "<math><mtext><i>x</i></mtext><annotation-xml encoding=\"text/html\"><p>y</p></annotation-xml></math>",
        "<isindex action=\"x\" prompt=\"p\">",
        "<image src=\"a\"><frameset><frame><body class=x><html lang=y>",
        "<form><form><input></form></form>",
        "<nobr>a<nobr>b</nobr>",
        "<p>a<!--x-->b<!--y-->c</p>",
        "<object><param name=a><embed src=b></object>",
    };
    for (const std::string& snippet : snippets) expectRoundTrip(snippet);
}

// Foster parenting can nest elements that HTML syntax cannot nest: the parser closes an open anchor
// at the next anchor's start tag, and an open button at the next button's. Written out, the inner
// element becomes a sibling of the outer one, and from then on the output is stable.
TEST(HTMLFragmentTest, FosterParentedNestingComesBackAsSiblings) {
    const std::vector<std::array<std::string, 3>> cases{
        {"<a href=x><table><a href=y>z</table>", "<a href=\"x\"><a href=\"y\">z</a><table></table></a>",
         "<a href=\"x\"></a><a href=\"y\">z</a><table></table>"},
        {"<button><table><h2><button>x</table>", "<button><h2><button>x</button></h2><table></table></button>",
         "<button><h2></h2></button><button>x</button><table></table>"},
    };
    for (const auto& [input, once, twice] : cases) {
        EXPECT_EQ(reserialized(input), once);
        EXPECT_EQ(reserialized(once), twice);
        expectRoundTrip(twice);
    }
}

TEST(HTMLFragmentTest, ReportsTreesTheParserRestructured) {
    for (const char* plain :
         {"<p>a<b>b</b></p>", "<table><tr><td>x</table>", "<p><b>x</p><p>y", "<a href=x><table><a href=y>z</table>"}) {
        EXPECT_FALSE(HTMLFragment::parse(plain)->restructured()) << plain;
    }
    // The adoption agency algorithm moves the inner heading into the outer one, next to the
    // anchor, where a parser would close the outer heading at the inner start tag.
    std::optional<HTMLFragment> moved = HTMLFragment::parse("<h1><a><p>x<h1>y</a>z");
    EXPECT_TRUE(moved->restructured());
    EXPECT_EQ(moved->innerHTML(), "<h1><a><p>x</p></a><h1><a>y</a>z</h1></h1>");
    EXPECT_EQ(reserialized(moved->innerHTML()), "<h1><a><p>x</p></a></h1><h1><a>y</a>z</h1>");
    EXPECT_TRUE(HTMLFragment::parse("<b>1<p>2</b>3</p>")->restructured());
}

TEST(HTMLFragmentTest, RawHTMLOfRealDocumentsParsesBackToTheSameTree) {
    for (const std::string& document : test::fixtureDocuments()) {
        for (const std::string& html : test::rawHTMLOf(document)) expectRoundTrip(html);
    }
}

TEST(HTMLFragmentTest, RawHTMLOfTheWholeCorpusParsesBackToTheSameTree) {
    if (!test::wholeCorpus()) GTEST_SKIP() << test::wholeCorpusMissing();
    for (const std::string& html : test::rawHTMLOf(test::corpusFileOrExit("all.md"))) expectRoundTrip(html);
}

TEST(HTMLFragmentTest, NodesCanBeWalkedAndRemoved) {
    std::optional<HTMLFragment> fragment = HTMLFragment::parse("<p>a<b>b</b>c</p><i>d</i>e");
    ASSERT_TRUE(fragment);
    HTMLNode& body = fragment->body();
    std::string visited;
    for (HTMLNode* node = body.firstChild; node; node = node->next(body)) {
        if (node->type == HTMLNodeType::element) {
            visited += node->name;
        } else {
            visited.append("'").append(node->data).append("'");
        }
        visited += ' ';
    }
    EXPECT_EQ(visited, "p 'a' b 'b' 'c' i 'd' 'e' ");

    HTMLNode* b = body.firstChild->firstChild->nextSibling;
    ASSERT_TRUE(b->isHTMLElement("b"));
    EXPECT_EQ(b->nextSkippingChildren(body)->data, "c");
    b->remove();
    body.lastChild->remove();
    body.firstChild->remove();
    EXPECT_EQ(fragment->innerHTML(), "<i>d</i>");
}

}  // namespace
}  // namespace inkwarden
