/*
 * Specifies HTMLSanitizer's output byte for byte. Script-capable elements, comments and
 * on-prefixed attributes are removed, URL attributes are cut down to allowed schemes, srcset stays
 * only when every candidate passes, broken bytes are replaced, and open elements are closed. The
 * table helpers compare exact outputs, expectSanitizedAndStable also requires each output to be a
 * fixed point, and sameLongText reports the first difference of outputs too long to print. Further
 * tests cover sanitizeURL, urlScheme and hasControlCharacter directly, idempotence over raw HTML
 * from real documents, concurrent calls, inputs too deep, quadratic or large, and random bytes
 * that must yield valid UTF-8.
 */
#include "InkwardenCore/HTMLSanitizer.h"

#include "InkwardenCore/TextDecoding.h"
#include "support/Corpus.h"
#include "support/RawHTML.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace inkwarden {
namespace {

// One table row: the snippet, and the exact bytes that sanitize must return for it.
struct Case {
    std::string input;
    std::string expected;
};

// EXPECT_EQ does not abort, so every case is checked even after a failure, and each mismatch
// prints its input.
void expectSanitized(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(HTMLSanitizer::sanitize(c.input), c.expected) << "input: " << c.input;
    }
}

// As expectSanitized, and sanitising each output again changes nothing.
void expectSanitizedAndStable(const std::vector<Case>& cases) {
    expectSanitized(cases);
    // Feeds each expected output back in; passing means a result can be run through sanitize again
    // without changing.
    for (const Case& c : cases) EXPECT_EQ(HTMLSanitizer::sanitize(c.expected), c.expected) << "output: " << c.expected;
}

// For outputs too long to print: equal, or where they part.
testing::AssertionResult sameLongText(const std::string& actual, const std::string& expected) {
    // Equal texts return at once, so the scan below runs only on a mismatch.
    if (actual == expected) return testing::AssertionSuccess();
    // After the scan, at is the first differing index, or the shorter length when one text is a
    // prefix of the other; for example, "abc" against "abd" gives 2.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    // substr(at, 40) shows up to 40 bytes from the difference; when at equals a size, substr
    // returns an empty string rather than throwing.
    return testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": \"" << actual.substr(at, 40)
                                       << "\" vs \"" << expected.substr(at, 40) << "\"";
}

// Builds count copies of unit for the large inputs below.
std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    // Sizes the buffer once: for example, "<span>" times 1'000'000 reserves 6 * 1'000'000 =
    // 6'000'000 bytes, so the loop never regrows it.
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// These elements go together with everything inside them, in any letter case, and svg or math
// content goes whole, including an anchor inside it. A template keeps its content, but that
// content is sanitised too, so its script and onclick disappear.
TEST(HTMLSanitizerTest, RemovesScriptCapableElementsWithTheirContent) {
    expectSanitized({
        {"", ""},
        {"<script>alert(1)</script>", ""},
        {"<p>a<svg><script>x</script><a href=\"x\">l</a></svg>b</p>", "<p>ab</p>"},
        {"<math><mi xlink:href=\"javascript:x\">m</mi></math>t", "t"},
        {"<iframe src=\"https://x\">fallback</iframe><i>k</i>", "<i>k</i>"},
        {"<form action=\"https://x\"><input name=\"q\"><button>go</button></form>", ""},
        {"<style>p{}</style><object data=\"x\"><embed src=\"y\"></object><applet code=\"c\">a</applet>", ""},
        {"<base href=\"https://evil/\"><meta http-equiv=\"refresh\" content=\"0;url=x\">ok", "ok"},
        {"<SCRIPT>x</SCRIPT><ScRiPt src=\"x\"></ScRiPt>k", "k"},
        {"<template><script>x</script><b onclick=\"f()\">y</b></template>", "<template><b>y</b></template>"},
        {"<div><span>keep</span><style>x</style></div>", "<div><span>keep</span></div>"},
    });
}

// Comments, processing instructions, doctypes and CDATA sections vanish without a trace. This
// includes an empty comment and an unclosed one, which takes the rest of the input with it.
TEST(HTMLSanitizerTest, RemovesCommentsAndDeclarations) {
    expectSanitized({
        {"<p>a<!-- note -->b</p>", "<p>ab</p>"},
        {"<?xml version=\"1.0\"?><p>x</p>", "<p>x</p>"},
        {"<!DOCTYPE html><!--a--><div><!--b--><p>t<!--c--></p></div>", "<div><p>t</p></div>"},
        {"<![CDATA[x]]>y", "y"},
        {"<!---->", ""},
        {"<!-- unclosed", ""},
    });
}

// The attribute named one is removed along with OnClick, so the rule matches any name that starts
// with "on" in any case, rather than a list of handlers. data-on does not start that way and
// stays. The boolean attribute open is written back with an empty value.
TEST(HTMLSanitizerTest, RemovesEventHandlers) {
    expectSanitized({
        {"<img src=\"x.png\" onerror=\"alert(1)\">", "<img src=\"x.png\">"},
        {"<div OnClick=\"f()\" one=\"1\" class=\"c\">t</div>", "<div class=\"c\">t</div>"},
        {"<details open ontoggle=\"f()\"><summary onfocus=x>S</summary></details>",
         "<details open=\"\"><summary>S</summary></details>"},
        {"<p style=\"color:red\" id=\"i\" title=\"t\" data-on=\"1\">x</p>",
         "<p style=\"color:red\" id=\"i\" title=\"t\" data-on=\"1\">x</p>"},
    });
}

// srcset is kept on images and picture sources when every candidate URL is one src may have, and
// removed whole otherwise: the src beside it remains the image.
TEST(HTMLSanitizerTest, KeepsSrcsetOnlyWithAllowedImageCandidates) {
    // In the first case the second, upper-case SRCSET is a duplicate attribute and is dropped, so
    // the first value is the one tested. The same candidate rule applies to imagesrcset on link.
    expectSanitizedAndStable({
        {"<img src=\"a.png\" srcset=\"b.png 2x, c.png 3x\" sizes=\"10px\" SRCSET=\"d.png\">",
         "<img src=\"a.png\" srcset=\"b.png 2x, c.png 3x\" sizes=\"10px\">"},
        {"<img srcset=\"a.png 100w,b.png 200w\" sizes=\"50vw\">",
         "<img srcset=\"a.png 100w,b.png 200w\" sizes=\"50vw\">"},
        {"<img srcset=\"https://x/a.png 1x, data:image/png;base64,AAAA 2x, file:///b.png\">",
         "<img srcset=\"https://x/a.png 1x, data:image/png;base64,AAAA 2x, file:///b.png\">"},
        {"<img src=\"a.png\" srcset=\"https://x/a.png 1x, javascript:alert(1) 2x\">", "<img src=\"a.png\">"},
        {"<img srcset=\"JavaScript:alert(1)\">", "<img>"},
        {"<img srcset=\"data:text/html,<script>alert(1)</script> 1x\">", "<img>"},
        {"<img srcset=\"data:text/html;base64,PHNjcmlwdD4= 1x\">", "<img>"},
        // A comma at a URL's end closes its candidate; a comma inside it is part of it, and a URL
        // with a comma before its first colon has no scheme: it is a relative reference.
        {"<img srcset=\"a.png, javascript:alert(1)\">", "<img>"},
        {"<img srcset=\"a.png,,, javascript:alert(1) 2x\">", "<img>"},
        {"<img srcset=\"a.png,javascript:x\">", "<img srcset=\"a.png,javascript:x\">"},
        // White space ends a URL, so what follows has to read as descriptors.
        {"<img srcset=\"java script:alert(1)\">", "<img>"},
        {"<img srcset=\"a.png 1x (javascript:x)\">", "<img>"},
        {"<img srcset=\"a.png\tjavascript:x\">", "<img>"},
        {"<img srcset=\"//evil/a.png 1x\">", "<img>"},
        {"<img srcset=\"ftp://x/a.png\">", "<img>"},
        {"<img srcset=\"java&#x09;script:x\">", "<img>"},
        {"<img srcset=\"\xC2\xA0javascript:x\">", "<img>"},
        {"<img srcset=\" , \">", "<img>"},
        {"<div srcset=\"a.png\">x</div><a href=\"a\" srcset=\"b.png\">y</a>", "<div>x</div><a href=\"a\">y</a>"},
        {"<link rel=\"preload\" imagesrcset=\"ftp://x 1x\">", "<link rel=\"preload\">"},
    });
}

// Pictures as READMEs write them keep what chooses their variant; media is a query, inert
// whatever it holds, and written back escaped.
TEST(HTMLSanitizerTest, KeepsPicturesAndGitHubMarkup) {
    // A failing srcset on a source is dropped, while the img's failing src becomes "#", so the
    // picture keeps an img element. The quotes and markup in the media value survive only as
    // escaped text, and onerror goes as on any element.
    expectSanitizedAndStable({
        {"<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\"><img src=\"l.png\"></picture>",
         "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\"><img src=\"l.png\"></picture>"},
        {"<picture><source media='\"><script>alert(1)</script>' srcset=\"d.png\" onerror=\"alert(1)\">"
         "<img src=\"l.png\"></picture>",
         "<picture><source media=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\" srcset=\"d.png\">"
         "<img src=\"l.png\"></picture>"},
        {"<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"javascript:alert(1)\">"
         "<img src=\"javascript:alert(1)\"></picture>",
         "<picture><source media=\"(prefers-color-scheme: dark)\"><img src=\"#\"></picture>"},
        {"<details open><summary>More</summary><kbd>Ctrl</kbd><sup>1</sup><sub>2</sub></details>",
         "<details open=\"\"><summary>More</summary><kbd>Ctrl</kbd><sup>1</sup><sub>2</sub></details>"},
        {"<a name=\"anchor\"></a><p align=\"center\" id=\"top\"><img align=\"right\" src=\"a.png\"></p>",
         "<a name=\"anchor\"></a><p align=\"center\" id=\"top\"><img align=\"right\" src=\"a.png\"></p>"},
    });
}

// A refused value becomes "#" rather than losing its attribute, and so does an empty or bare one.
// Surrounding white space is trimmed, but a tab or line feed inside the value refuses it. Schemes
// match in any case while the value keeps its spelling. Image data URLs pass on src and background
// but not on href, and a colon after a slash or a question mark starts no scheme.
TEST(HTMLSanitizerTest, ReducesURLAttributesToAllowedSchemes) {
    expectSanitized({
        {"<a href=\"javascript:alert(1)\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"JavaScript:x\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"vbscript:x\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"data:text/html,x\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"  mailto:me  \">x</a>", "<a href=\"mailto:me\">x</a>"},
        {"<a href=\"//x/y\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"a/b:c\">x</a><a href=\"?q=a:b\">y</a>", "<a href=\"a/b:c\">x</a><a href=\"?q=a:b\">y</a>"},
        {"<a href=\"a\tb\">x</a><a href=\"a\nb\">y</a>", "<a href=\"#\">x</a><a href=\"#\">y</a>"},
        {"<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">"},
        {"<img src=\"data:text/plain,x\">", "<img src=\"#\">"},
        {"<a href=\"data:image/png,x\">x</a>", "<a href=\"#\">x</a>"},
        {"<img src=\"file:///tmp/a.png\"><img src=\"ftp:x\">", "<img src=\"file:///tmp/a.png\"><img src=\"#\">"},
        // Character references are decoded before the test.
        {"<a href=\"java&#x09;script:alert(1)\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"&#x20;javascript&colon;alert(1)\">x</a>", "<a href=\"#\">x</a>"},
        {"<a href=\"&nbsp;https://x/&#x2003;\">x</a>", "<a href=\"https://x/\">x</a>"},
        {"<a HREF=\"HTTPS://Example.COM/A\">x</a>", "<a href=\"HTTPS://Example.COM/A\">x</a>"},
        {"<button formaction=\"javascript:x\">b</button>", "<button formaction=\"#\">b</button>"},
        {"<video poster=\"javascript:x\" src=\"https://v/a.mp4\"></video>",
         "<video poster=\"#\" src=\"https://v/a.mp4\"></video>"},
        {"<table background=\"data:image/gif,x\"></table>", "<table background=\"data:image/gif,x\"></table>"},
        {"<a href=\"\">x</a><a href>y</a>", "<a href=\"#\">x</a><a href=\"#\">y</a>"},
        // A backslash reads as a slash in web URLs, so these also name another host.
        {"<a href=\"/\\evil.example\">x</a><img src=\"\\\\evil.example\\a.png\">",
         "<a href=\"#\">x</a><img src=\"#\">"},
    });
}

// The parser repairs the tree. End tags are added for elements still open at the end, and a stray
// end tag vanishes. Formatting elements still open when a paragraph closes are reopened after it,
// and a table gains its implied tbody.
TEST(HTMLSanitizerTest, ClosesOpenElementsAndDropsStrayEndTags) {
    expectSanitized({
        {"<span>", "<span></span>"},
        {"</span>", ""},
        {"<kbd>", "<kbd></kbd>"},
        {"<details>\n<summary>S</summary>\n", "<details>\n<summary>S</summary>\n</details>"},
        {"<div align=\"center\">\n  <img src=\"logo.png\" width=\"100\">\n",
         "<div align=\"center\">\n  <img src=\"logo.png\" width=\"100\">\n</div>"},
        {"<p>a<b>b<i>c</p>d", "<p>a<b>b<i>c</i></b></p><b><i>d</i></b>"},
        {"<table><tr><td>1</table>", "<table><tbody><tr><td>1</td></tr></tbody></table>"},
    });
}

// A noscript element is parsed with scripting off here but re-parsed by the page with scripting
// on, where its content is raw text that ends at the first "</noscript>". Escaping "<" and ">" in
// attribute values keeps such an end tag inside the value from ending it early.
TEST(HTMLSanitizerTest, AttributeValuesCannotBecomeMarkupInAnotherParse) {
    // xmp content is raw text, so the img after the first </xmp> becomes a real element and loses
    // onerror. noembed content stays text and is written back exactly as it stands. The style
    // inside noscript is removed with its content, which leaves the noscript empty.
    expectSanitized({
        {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
         "<noscript><p title=\"&lt;/noscript&gt;&lt;img src=x onerror=alert(1)&gt;\"></p></noscript>"},
        {"<noscript>&lt;/noscript&gt;&lt;img src=x onerror=alert(1)&gt;</noscript>",
         "<noscript>&lt;/noscript&gt;&lt;img src=x onerror=alert(1)&gt;</noscript>"},
        {"<noscript><style></noscript><img src=x onerror=alert(1)></style></noscript>", "<noscript></noscript>"},
        {"<xmp></xmp><img src=x onerror=alert(1)></xmp>", "<xmp></xmp><img src=\"x\">"},
        {"<noembed><img src=x onerror=alert(1)></noembed>", "<noembed><img src=x onerror=alert(1)></noembed>"},
    });
}

// A repeated attribute followed by "/ =" leaves the parser with a name holding "=", which written
// out would read back as another attribute; such names are dropped.
TEST(HTMLSanitizerTest, AttributeNamesThatCannotBeWrittenBackAreDropped) {
    // The third case shows that a name which merely starts with "=" is kept and written back with
    // an empty value.
    expectSanitized({
        {"<img src=a.png srcset=b.png srcset // =c.png>", "<img src=\"a.png\" srcset=\"b.png\">"},
        {"<a href=https://ok x href // =javascript:alert(1)>t</a>", "<a href=\"https://ok\" x=\"\">t</a>"},
        {"<p =odd>t</p>", "<p =odd=\"\">t</p>"},
    });
}

// A NUL byte in an attribute value or a tag name is replaced, but in text it is dropped. Invalid
// or truncated UTF-8 and control bytes are replaced one by one, and "<" followed by a byte that
// cannot start a name becomes escaped text. CR and CRLF become LF, while a CR written as a
// character reference stays a reference.
TEST(HTMLSanitizerTest, NormalisesBrokenBytes) {
    expectSanitized({
        {std::string("<p title=\"a\0b\">c\0d</p>", 22),
         "<p title=\"a\xEF\xBF\xBD"
         "b\">cd</p>"},
        {"<p>\xFF\xC3</p>", "<p>\xEF\xBF\xBD\xEF\xBF\xBD</p>"},
        {std::string("<x\0y>t", 6), "<x\xEF\xBF\xBDy>t</x\xEF\xBF\xBDy>"},
        {"<x\x7F\xC2\x85\xE2\x82>t",
         "<x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD>t</x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD>"},
        {"<\xE2\x82>t", "&lt;\xEF\xBF\xBD&gt;t"},
        {"a\x01\x7F\xC2\x80\xEF\xB7\x90\xF0\x9F\xBF\xBF"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"a\rb\r\nc", "a\nb\nc"},
        {"a&#13;b", "a&#13;b"},
    });
}

// value is the attribute's text, name is the attribute it sits on, which selects the allowed
// schemes, and expected is what sanitizeURL must return.
struct URLCase {
    std::string value;
    std::string name;
    std::string expected;
};

// The allowed schemes depend on the attribute name: href and action take mailto, src and poster
// take file and image data URLs, and cite takes none, only relative references. A scheme must
// start with an ASCII letter, so "1http:" is refused. A value whose text before the colon holds a
// space or a non-ASCII letter has no scheme and passes as a relative reference.
TEST(HTMLSanitizerTest, SanitizeURL) {
    const std::vector<URLCase> cases{
        {"https://x", "href", "https://x"},
        {"HTTP://x", "href", "HTTP://x"},
        {"mailto:a@b", "href", "mailto:a@b"},
        {"file:///a", "href", "#"},
        {"data:image/png,x", "href", "#"},
        {"mailto:a@b", "src", "#"},
        {"file:///a", "src", "file:///a"},
        {"DATA:IMAGE/png,x", "poster", "DATA:IMAGE/png,x"},
        {"data:image", "src", "#"},
        {"data:,x", "background", "#"},
        {"mailto:a", "action", "mailto:a"},
        {"data:image/png,x", "formaction", "#"},
        {"https://x", "cite", "#"},
        {"docs/a.md", "cite", "docs/a.md"},
        {" \t\n https://x \r\n", "href", "https://x"},
        {"\xC2\xA0#part\xE3\x80\x80", "href", "#part"},
        {"\xE2\x80\x8Bjavascript:x", "href", "\xE2\x80\x8Bjavascript:x"},  // U+200B is not white space
        {"", "href", "#"},
        {"   ", "href", "#"},
        {"//x", "href", "#"},
        {"/x", "href", "/x"},
        {"#part", "href", "#part"},
        {"a\x7F", "href", "#"},
        {"\x01javascript:x", "href", "#"},
        {"a\xC2\x85"
         "b",
         "href",
         "a\xC2\x85"
         "b"},  // U+0085 inside is not a control character here
        {"1http:x", "href", "#"},
        {"a+b.c-d:x", "href", "#"},
        {"java script:x", "href", "java script:x"},
        {"j\xC3\xA4vascript:x", "href", "j\xC3\xA4vascript:x"},
        {":x", "href", ":x"},
        {"x/y:z", "href", "x/y:z"},
        {"x#y:z", "href", "x#y:z"},
        {"x?y:z", "href", "x?y:z"},
    };
    for (const URLCase& c : cases) {
        // Prints name=value, because the same value passes on one attribute and fails on another.
        EXPECT_EQ(HTMLSanitizer::sanitizeURL(c.value, c.name), c.expected) << c.name << "=" << c.value;
    }
}

TEST(HTMLSanitizerTest, URLSchemeAndControlCharacters) {
    // The scheme is returned exactly as written, with its letter case kept.
    EXPECT_EQ(HTMLSanitizer::urlScheme("Mailto:x"), "Mailto");
    EXPECT_EQ(HTMLSanitizer::urlScheme("a+b.c-1:x"), "a+b.c-1");
    EXPECT_EQ(HTMLSanitizer::urlScheme("9:x"), "9");
    EXPECT_EQ(HTMLSanitizer::urlScheme("no-colon"), std::nullopt);
    // An empty text before the colon is no scheme, which is why ":x" passed as relative above.
    EXPECT_EQ(HTMLSanitizer::urlScheme(":x"), std::nullopt);
    // A slash before the first colon means the colon belongs to a path.
    EXPECT_EQ(HTMLSanitizer::urlScheme("a/b:c"), std::nullopt);
    EXPECT_EQ(HTMLSanitizer::urlScheme("a_b:c"), std::nullopt);
    EXPECT_EQ(HTMLSanitizer::urlScheme("\xC3\xA4:c"), std::nullopt);

    // The explicit length 3 keeps the NUL inside the string; a plain literal would stop at it.
    EXPECT_TRUE(HTMLSanitizer::hasControlCharacter(std::string("a\0b", 3)));
    EXPECT_TRUE(HTMLSanitizer::hasControlCharacter("a\x1F"));
    EXPECT_TRUE(HTMLSanitizer::hasControlCharacter("\x7F"));
    EXPECT_FALSE(HTMLSanitizer::hasControlCharacter(" ~"));
    // The shown cases flag bytes below 0x20 and 0x7F, but these multibyte sequences are not
    // flagged.
    EXPECT_FALSE(HTMLSanitizer::hasControlCharacter("\xC2\x80\xC2\x9F"));
}

// Besides idempotence, no "<script" may survive the first pass. find is case-sensitive, which
// suffices because element names come out in lower case, as the cases above show.
void expectIdempotent(const std::string& markdown) {
    for (const std::string& html : test::rawHTMLOf(markdown)) {
        const std::string once = HTMLSanitizer::sanitize(html);
        EXPECT_EQ(HTMLSanitizer::sanitize(once), once) << "input: " << html;
        EXPECT_EQ(once.find("<script"), std::string::npos);
    }
}

TEST(HTMLSanitizerTest, IsIdempotentOnRealDocuments) {
    for (const std::string& document : test::fixtureDocuments()) {
        // Requires each fixture to contain raw HTML, so that expectIdempotent checks something for
        // every document.
        ASSERT_FALSE(test::rawHTMLOf(document).empty());
        expectIdempotent(document);
    }
}

TEST(HTMLSanitizerTest, IsIdempotentOnTheWholeCorpus) {
    const auto corpus = test::wholeCorpus();
    if (!corpus) GTEST_SKIP() << test::wholeCorpusMissing();
    expectIdempotent(test::corpusFileOrExit("all.md"));
}

// Calls the static sanitize concurrently; each result must equal the single-thread answer.
TEST(HTMLSanitizerTest, SanitizesFromManyThreadsAtOnce) {
    const std::string input = "<a href=\"javascript:x\" onclick=\"f()\">a</a><img src=\"data:image/png,x\">";
    const std::string expected = "<a href=\"#\">a</a><img src=\"data:image/png,x\">";
    // Each thread writes only its own element of results, so the threads share nothing they write.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::string& result : results) {
        // The lambda captures result, the current element, by reference, together with input; the
        // vector is sized up front, so those references stay valid.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) result = HTMLSanitizer::sanitize(input);
        });
    }
    // Joins every thread before any result is read.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& result : results) EXPECT_EQ(result, expected);
}

// Pathological snippets must finish (the test's completion is the bound) without exhausting the
// stack or memory. Markup nested far deeper than a page can display is refused as a whole.
TEST(HTMLSanitizerTest, DeepNestingIsRefusedOrKept) {
    // 100'000 nested divs is far past the 512 kept below, so the whole snippet comes back empty
    // rather than truncated.
    EXPECT_EQ(HTMLSanitizer::sanitize(repeated("<div>", 100'000)), "");
    EXPECT_EQ(HTMLSanitizer::sanitize(repeated("<b>", 100'000)), "");
    EXPECT_EQ(HTMLSanitizer::sanitize(repeated("<b id=x>", 100'000)), "");
    // Elements the parser opens without searching the open elements may nest without bound.
    EXPECT_TRUE(sameLongText(HTMLSanitizer::sanitize(repeated("<span>", 1'000'000)),
                             repeated("<span>", 1'000'000) + repeated("</span>", 1'000'000)));
    // A second <a> closes the first, so these never nest.
    EXPECT_TRUE(sameLongText(HTMLSanitizer::sanitize(repeated("<a>", 100'000)), repeated("<a></a>", 100'000)));
    // Nesting as deep as the page's engine builds trees is kept.
    EXPECT_TRUE(sameLongText(HTMLSanitizer::sanitize(repeated("<div>", 512) + "x"),
                             repeated("<div>", 512) + "x" + repeated("</div>", 512)));
}

TEST(HTMLSanitizerTest, QuadraticParserPathsAreRefused) {
    // Misnested formatting elements that the parser would clone into every later paragraph.
    std::string clones;
    // Each paragraph closes with a b still open, so the parser would carry all earlier ones into
    // the next paragraph: 5'000 paragraphs would need about 12.5 million clones.
    for (int i = 0; i < 5'000; ++i) clones += "<p><b id=" + std::to_string(i) + "></p>";
    EXPECT_EQ(HTMLSanitizer::sanitize(clones), "");
    std::string wide = "<p>";
    for (int i = 0; i < 200; ++i) wide += "<b id=" + std::to_string(i) + ">";
    // 200 open b elements carried into 100'000 later paragraphs would mean 200 * 100'000 =
    // 20'000'000 clones, so the snippet is refused.
    EXPECT_EQ(HTMLSanitizer::sanitize(wide + "</p>" + repeated("<p>x</p>", 100'000)), "");
    // Attributes compared pairwise: on one tag, and merged from repeated <html> tags.
    std::string attributes = "<div";
    std::string roots;
    // 100'000 attributes compared pairwise would take about 100'000² / 2 = 5 billion comparisons.
    for (int i = 0; i < 100'000; ++i) {
        attributes += " a" + std::to_string(i);
        roots += "<html a" + std::to_string(i) + ">";
    }
    EXPECT_EQ(HTMLSanitizer::sanitize(attributes + ">"), "");
    // Each <html> tag merges its attributes into the one root element, which adds up to the same
    // pairwise cost.
    EXPECT_EQ(HTMLSanitizer::sanitize(roots), "");
}

TEST(HTMLSanitizerTest, LargeFlatSnippetsAreKept) {
    // 2'500'000 <br> tags make 10'000'000 bytes of flat input, which must come back unchanged.
    const std::string breaks = repeated("<br>", 2'500'000);
    EXPECT_TRUE(sameLongText(HTMLSanitizer::sanitize(breaks), breaks));
    const std::string paragraphs = repeated("<p>x</p>", 250'000);
    EXPECT_TRUE(sameLongText(HTMLSanitizer::sanitize(paragraphs), paragraphs));
    // Unlike the flat cases, nothing closes these i elements, so each nests inside the previous
    // one; this is deep nesting, and the whole snippet comes back empty.
    EXPECT_EQ(HTMLSanitizer::sanitize(repeated("<i>x", 2'500'000)), "");
}

TEST(HTMLSanitizerTest, RandomBytesGiveValidUTF8) {
    // A fixed seed makes the random input the same on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::string bytes(2'000'000, '\0');
    // Each generated value keeps only its low byte as one arbitrary char.
    for (char& c : bytes) c = static_cast<char>(random());
    EXPECT_TRUE(isValidUTF8(HTMLSanitizer::sanitize(bytes)));
    // Random markup-heavy bytes: tags, quotes and entities in any order.
    static constexpr std::string_view kPieces[] = {
        "<",   ">",     "</", "<!--", "-->",    "\"",  "'",         "=",        "&", ";",  "#",  "a",    "b",  "p",
        "div", "table", "td", "svg",  "script", "xmp", "plaintext", "template", " ", "\n", "\0", "\xFF", "on", "href"};
    std::string markup;
    while (markup.size() < 2'000'000) markup += kPieces[random() % std::size(kPieces)];
    // The markup pieces mix tags, raw-text and foreign elements, NUL and invalid bytes; whatever
    // they produce, the output must still be valid UTF-8.
    EXPECT_TRUE(isValidUTF8(HTMLSanitizer::sanitize(markup)));
}

}  // namespace
}  // namespace inkwarden
