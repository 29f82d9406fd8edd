#include "InkwardenCore/MarkdownRenderer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace inkwarden {
namespace {

struct RenderCase {
    const char* name;
    std::string markdown;
    std::string html;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class RenderOutput : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderOutput, IsExact) { EXPECT_EQ(MarkdownRenderer::render(GetParam().markdown), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(
    MarkdownRenderer, RenderOutput,
    testing::Values(
        RenderCase{"empty", "", ""},
        RenderCase{"headingAndParagraph", "# Title\n\nText", "<h1 id=\"title\">Title</h1>\n\n<p>Text</p>\n"},
        RenderCase{"bulletList", "- a\n- b", "<ul>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n"},
        RenderCase{"orderedFrom3", "3. x", "<ol start=\"3\">\n<li><p>x</p>\n</li>\n</ol>\n"},
        RenderCase{"orderedFrom1", "1. x", "<ol>\n<li><p>x</p>\n</li>\n</ol>\n"},
        RenderCase{"orderedFrom0", "0. x", "<ol start=\"0\">\n<li><p>x</p>\n</li>\n</ol>\n"},
        RenderCase{"fenceWithWholeInfoString", "```js title=a\nx\n```",
                   "<pre><code class=\"language-js title=a\">x\n</code></pre>\n"},
        RenderCase{"fenceInfoEscaped", "```a\"b<\nx\n```",
                   "<pre><code class=\"language-a&quot;b&lt;\">x\n</code></pre>\n"},
        RenderCase{"fenceWithoutInfo", "```\n<x> & 'y'\n```",
                   "<pre><code>&lt;x&gt; &amp; &#39;y&#39;\n</code></pre>\n"},
        RenderCase{"indentedCode", "    code\n", "<pre><code>code\n</code></pre>\n"},
        RenderCase{"textEscaping", "a < b & c", "<p>a &lt; b &amp; c</p>\n"},
        RenderCase{"smartPunctuation", "\"q\" 'x' a--b a---b ...",
                   "<p>\u201Cq\u201D \u2018x\u2019 a\u2013b a\u2014b \u2026</p>\n"},
        RenderCase{"codeSpan", "`<br>`", "<p><code>&lt;br&gt;</code></p>\n"},
        RenderCase{"linkWithAnySchemeAndTitle", "[x](javascript:alert(1) \"t\")",
                   "<p><a href=\"javascript:alert(1)\" title=\"t\" target=\"_blank\" rel=\"noopener\">x</a></p>\n"},
        RenderCase{"linkWithoutDestination", "[x]()", "<p><a href=\"\" target=\"_blank\" rel=\"noopener\">x</a></p>\n"},
        RenderCase{
            "angleAutolinkOnly", "<https://a.b> and https://c.d",
            "<p><a href=\"https://a.b\" target=\"_blank\" rel=\"noopener\">https://a.b</a> and https://c.d</p>\n"},
        RenderCase{"imageAltIsPlainText", "![cat *photo*](c.png)",
                   "<p><img src=\"c.png\" alt=\"cat photo\" loading=\"lazy\"></p>\n"},
        RenderCase{
            "imageTitleAndEscapes", "![a \"b\" `c`](x.png?a=1&b=2 \"T&\")",
            "<p><img src=\"x.png?a=1&amp;b=2\" alt=\"a \u201Cb\u201D `c`\" title=\"T&amp;\" loading=\"lazy\"></p>\n"},
        RenderCase{"imageInsideLink", "[![i](i.png)](u)",
                   "<p><a href=\"u\" target=\"_blank\" rel=\"noopener\"><img src=\"i.png\" alt=\"i\" "
                   "loading=\"lazy\"></a></p>\n"},
        RenderCase{"hardAndSoftBreaks", "a  \nb\nc", "<p>a<br>\nb\nc</p>\n"},
        RenderCase{"backslashHardBreak", "a\\\nb", "<p>a<br>\nb</p>\n"},
        RenderCase{"strikethroughOneOrTwoTildes", "~~gone~~ ~gone~", "<p><del>gone</del> <del>gone</del></p>\n"},
        RenderCase{"emphasisAndStrong", "*a* **b** ***c***",
                   "<p><em>a</em> <strong>b</strong> <em><strong>c</strong></em></p>\n"},
        RenderCase{"blockQuote", "> q\n>\n> - i",
                   "<blockquote>\n<p>q</p>\n<ul>\n<li><p>i</p>\n</li>\n</ul>\n</blockquote>\n"},
        RenderCase{"thematicBreak", "a\n\n***\n\nb", "<p>a</p>\n\n<hr>\n\n<p>b</p>\n"},
        RenderCase{"looseListLooksTight", "- a\n\n- b", "<ul>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n"},
        RenderCase{"taskItems", "- [x] done\n- [ ] todo\n- plain",
                   "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" checked disabled> done</p>\n</li>\n"
                   "<li class=\"task-list-item\"><input type=\"checkbox\" disabled> todo</p>\n</li>\n"
                   "<li><p>plain</p>\n</li>\n</ul>\n"},
        RenderCase{
            "taskItemWithTwoParagraphs", "- [ ] a\n\n  b",
            "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" disabled> a</p>\n<p>b</p>\n</li>\n</ul>\n"},
        RenderCase{
            "tableAlignments", "| a | b | c | d |\n| :-- | :-: | --: | --- |\n| 1 | 2 | 3 | 4 |",
            "<table>\n<thead>\n<tr>\n<th style=\"text-align:left\">a</th>\n<th style=\"text-align:center\">b</th>\n"
            "<th style=\"text-align:right\">c</th>\n<th>d</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
            "<td style=\"text-align:left\">1</td>\n<td style=\"text-align:center\">2</td>\n"
            "<td style=\"text-align:right\">3</td>\n<td>4</td>\n</tr>\n</tbody>\n</table>\n"},
        RenderCase{"headerOnlyTable", "| a |\n| - |",
                   "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n"},
        RenderCase{"tableCellsWithInlines", "| `a\\|b` | *c* |\n|---|---|\n| x |",
                   "<table>\n<thead>\n<tr>\n<th><code>a|b</code></th>\n<th><em>c</em></th>\n</tr>\n</thead>\n"
                   "<tbody>\n<tr>\n<td>x</td>\n<td></td>\n</tr>\n</tbody>\n</table>\n"},
        RenderCase{"frontMatterIsNotStrippedByRender", "---\n# H", "<hr>\n\n<h1 id=\"h\">H</h1>\n"}),
    test::CaseName());

struct HeadingCase {
    const char* name;
    std::string heading;
    std::string id;
};

void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class HeadingIDs : public testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingIDs, AreSlugsOfThePlainText) {
    const std::string html = MarkdownRenderer::render("## " + GetParam().heading);
    const std::string prefix = "<h2 id=\"" + GetParam().id + "\">";
    EXPECT_TRUE(html.starts_with(prefix)) << html;
}

INSTANTIATE_TEST_SUITE_P(
    MarkdownRenderer, HeadingIDs,
    testing::Values(HeadingCase{"punctuationDropped", "Hello, World!", "hello-world"},
                    HeadingCase{"codeSpanKeepsItsText", "The `run()` call", "the-run-call"},
                    HeadingCase{"unicodeLetters", "\u00DCber 2 \u00C4rzte", "\u00FCber-2-\u00E4rzte"},
                    HeadingCase{"rawHTMLTagTextCounts", "Use <b>bold</b>", "use-bboldb"},
                    HeadingCase{"spaceBecomesHyphenAmongPunctuation", "!!! ???", "-"},
                    HeadingCase{"onlyPunctuation", "***", ""},
                    HeadingCase{"fullLowerCaseMapping", "\u0130stanbul", "i\u0307stanbul"},
                    HeadingCase{"combiningMarkStaysWithItsLetter", "Cafe\u0301 Noir", "cafe\u0301-noir"},
                    HeadingCase{"combiningMarkOnPunctuationGoes", "a!\u0301b", "ab"},
                    HeadingCase{"numbersOfEveryKind", "\u00BD \u2167 \u0663 x", "\u00BD-\u2177-\u0663-x"},
                    HeadingCase{"emojiDropped", "Ship it \U0001F680", "ship-it-"},
                    HeadingCase{"hyphensAndSpacesKept", "a - b", "a---b"},
                    HeadingCase{"linkAndImageText", "[Go *now*](u) ![pic](p.png)", "go-now-pic"},
                    HeadingCase{"smartQuotesDropped", "\"Quoted\" it's", "quoted-its"},
                    HeadingCase{"emptyHeading", "", ""}),
    test::CaseName());

TEST(MarkdownRenderer, HeadingsShareIdsAndSetextBreaksCount) {
    EXPECT_EQ(MarkdownRenderer::render("# Intro\n\n# Intro"),
              "<h1 id=\"intro\">Intro</h1>\n\n<h1 id=\"intro\">Intro</h1>\n");
    // A soft break in the heading's text is a space, and so becomes "-".
    EXPECT_EQ(MarkdownRenderer::render("Two\nLines\n==="), "<h1 id=\"two-lines\">Two\nLines</h1>\n");
}

struct FrontMatterCase {
    const char* name;
    std::string text;
    std::string stripped;
};

void PrintTo(const FrontMatterCase& c, std::ostream* os) { *os << c.name; }

class FrontMatter : public testing::TestWithParam<FrontMatterCase> {};

TEST_P(FrontMatter, Strips) { EXPECT_EQ(MarkdownRenderer::stripFrontMatter(GetParam().text), GetParam().stripped); }

INSTANTIATE_TEST_SUITE_P(
    MarkdownRenderer, FrontMatter,
    testing::Values(FrontMatterCase{"closed", "---\ntitle: x\n---\n# H", "# H"},
                    FrontMatterCase{"unclosed", "---\ntitle: x\n", "---\ntitle: x\n"},
                    FrontMatterCase{"aloneIsThematicBreak", "---", "---"},
                    FrontMatterCase{"openingLineRestIgnored", "--- title\na\n---\nb", "b"},
                    FrontMatterCase{"fourHyphensOpen", "----\na\n---\nb", "b"},
                    FrontMatterCase{"closingLineLastWithoutLF", "---\na\n---", ""},
                    FrontMatterCase{"closingLineTrimmed", "---\na\n \t---\u00A0\u3000\nb", "b"},
                    FrontMatterCase{"crlfKeepsFrontMatter", "---\r\na\r\n---\r\nb", "---\r\na\r\n---\r\nb"},
                    FrontMatterCase{"thematicBreakSwallowsUpToNextFence", "---\nintro\n\n---\nrest", "rest"},
                    FrontMatterCase{"notAtStart", "x\n---\na\n---\n", "x\n---\na\n---\n"},
                    FrontMatterCase{"fourHyphensDoNotClose", "---\na\n----\nb", "---\na\n----\nb"},
                    FrontMatterCase{"emptyBlock", "---\n---\n", ""}),
    test::CaseName());

// Inputs that would exhaust the stack of a recursive walk or trip quadratic paths. The bound is
// generous on purpose: finishing at all is what is tested.
TEST(MarkdownRendererPathological, DeepNestingRendersWithoutRecursion) {
    constexpr int depth = 100000;
    std::string quotes;
    for (int i = 0; i < depth; ++i) quotes += "> ";
    const std::string quoted = MarkdownRenderer::render(quotes + "x");
    EXPECT_TRUE(quoted.starts_with("<blockquote>\n<blockquote>\n"));
    EXPECT_NE(quoted.find("<p>x</p>\n</blockquote>\n"), std::string::npos);

    std::string items;
    for (int i = 0; i < depth; ++i) items += "- ";
    EXPECT_TRUE(MarkdownRenderer::render(items + "x").starts_with("<ul>\n<li><ul>\n<li>"));

    const std::string emphasis = std::string(depth, '*') + "x" + std::string(depth, '*');
    EXPECT_NE(MarkdownRenderer::render(emphasis).find("<strong><strong>"), std::string::npos);

    std::string links;
    for (int i = 0; i < depth; ++i) links += "[";
    links += "x";
    for (int i = 0; i < depth; ++i) links += "](u)";
    EXPECT_NE(MarkdownRenderer::render(links).find("<a href=\"u\""), std::string::npos);

    std::string images;
    for (int i = 0; i < depth; ++i) images += "![";
    images += "x";
    for (int i = 0; i < depth; ++i) images += "](i.png)";
    EXPECT_NE(MarkdownRenderer::render(images).find("<img src=\"i.png\" alt=\""), std::string::npos);
}

TEST(MarkdownRendererPathological, AnyBytesRender) {
    std::mt19937 random(20261212);
    std::string noise(2'000'000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    EXPECT_NO_THROW(MarkdownRenderer::render(noise));

    // Markdown's own punctuation in random order reaches far more parser paths than uniform bytes.
    const std::string alphabet = "*_`[]()!<>#-+|~:\\\"'&\n \t\0x1.=^";
    std::string punctuation(10'000'000, ' ');
    for (char& c : punctuation) c = alphabet[random() % alphabet.size()];
    EXPECT_FALSE(MarkdownRenderer::render(punctuation).empty());

    EXPECT_EQ(MarkdownRenderer::render(std::string("a\0b", 3)), "<p>a\uFFFDb</p>\n");

    const std::string longHeading = "# " + std::string(200000, 'A') + " \u00C9";
    const std::string html = MarkdownRenderer::render(longHeading);
    EXPECT_TRUE(html.starts_with("<h1 id=\"" + std::string(200000, 'a') + "-\u00E9\">"));
}

TEST(MarkdownRenderer, RawHTMLGoesThroughTheSanitizer) {
    // An inline start tag and end tag are two snippets: the first closes itself, the second vanishes.
    EXPECT_EQ(MarkdownRenderer::render("Press <kbd>Ctrl</kbd>"), "<p>Press <kbd></kbd>Ctrl</p>\n");
    // An HTML block's text ends with its line end, which survives the element it followed.
    EXPECT_EQ(MarkdownRenderer::render("<script>alert(1)</script>\n\nx"), "\n\n<p>x</p>\n");
    EXPECT_EQ(MarkdownRenderer::render("<img src=x onerror=alert(1)>"), "<img src=\"x\">\n");

    // The details element closes after its summary, so the Markdown after the blank line is outside it.
    const std::string details = MarkdownRenderer::render("<details>\n<summary>S</summary>\n\nText\n\n</details>\n");
    EXPECT_TRUE(details.starts_with("<details>")) << details;
    EXPECT_LT(details.find("</details>"), details.find("<p>Text</p>")) << details;
}

TEST(MarkdownRenderer, EqualInputGivesEqualOutput) {
    const std::string markdown = "# A\n\n| x |\n|---|\n| y |\n\n- [x] t\n\n<div>d</div>\n";
    EXPECT_EQ(MarkdownRenderer::render(markdown), MarkdownRenderer::render(markdown));
}

}  // namespace
}  // namespace inkwarden
