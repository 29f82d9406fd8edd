/*
 * Checks that rendered Markdown shown in the pane's web view gets its formulas typeset and its
 * diagrams drawn, and that KaTeX and Mermaid load only when the page holds such blocks. The
 * fixture's show renders Markdown into a light page and waits until kSettled holds. Its save
 * pushes newly rendered text into the page already shown. Each test then reads the page's DOM
 * through evaluate, evaluateBool and waitFor. A parameterised suite feeds hostile formulas and
 * diagrams and checks that nothing runs, loads, links or stalls the page.
 */
#include "InkwardenCore/MarkdownRenderer.h"
#include "support/CaseName.h"
#include "views/PageWait.h"
#include "views/WidgetPageTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace inkwarden {
namespace {

using test::WebViewFixture;

// True once the page has typeset every formula and drawn every diagram it holds, the libraries for
// them having arrived.
constexpr const char* kSettled =
    "(document.querySelector('.math-inline, .math-display') === null"
    "  || (Inkwarden.math.typesetter !== null && !Inkwarden.math.scheduled && Inkwarden.math.waiting.length === 0))"
    " && (document.querySelector('pre.mermaid-diagram') === null"
    "  || (Inkwarden.diagrams.renderer !== null && !Inkwarden.diagrams.drawing"
    "      && Inkwarden.diagrams.waiting.length === 0))";

// Documents shown as the reader shows them: rendered, in the pane's web view, which adds KaTeX and
// Mermaid to the pages that need them.
class FormulasAndDiagramsTest : public test::WidgetPageTest {
protected:
    void show(const std::string& markdown) {
        // The appearance is fixed to light, so the theme test can compare the first drawing's
        // colours against the dark redraw.
        showWidget(MarkdownRenderer::render(markdown), AppearanceMode::light);
        // kSettled reads Inkwarden.math and Inkwarden.diagrams whenever a formula or diagram is on
        // the page, so the script object must exist before that condition is polled.
        test::waitForDocument(*page, "typeof Inkwarden === 'object'");
        page->waitFor(kSettled);
    }
    // The document saved with new text: the pane updates the page it has.
    void save(const std::string& markdown) { showNext(MarkdownRenderer::render(markdown)); }
};

// Holds two inline forms (dollar and dollar-backtick), one display formula and one math fence,
// which makes four typeset formulas. It also holds one formula KaTeX rejects, one valid diagram
// and one broken diagram.
constexpr const char* kFormulasAndDiagram =
    "Inline $x^2$ and $`\\sqrt{y}`$.\n\n"
    "$$\\int_0^1 f(x)\\,dx$$\n\n"
    "```math\n\\frac{a}{b}\n```\n\n"
    "Broken: $\\frac{1}{2$.\n\n"
    "```mermaid\nflowchart LR\n  A[Start] --> B[End]\n```\n\n"
    "```mermaid\nflowchart LR\n  A --> \n```\n";

TEST_F(FormulasAndDiagramsTest, APageWithoutFormulasOrDiagramsLoadsNeitherLibrary) {
    // Dollar amounts, a formula inside a code span and a js fence must not produce math or diagram
    // placeholders. So both library globals stay undefined and the style sheet count stays at one.
    show("# Plain\n\nPrices of $5 and $10, and `$x$` in code.\n\n```js\nlet a = 1;\n```\n");
    EXPECT_EQ(page->evaluateString("JSON.stringify([typeof katex, typeof mermaid, Inkwarden.math.typesetter,"
                                   " Inkwarden.diagrams.renderer, document.styleSheets.length])"),
              "[\"undefined\",\"undefined\",null,null,1]");
}

TEST_F(FormulasAndDiagramsTest, FormulasAreTypesetAndDiagramsDrawnAsSVG) {
    show(kFormulasAndDiagram);
    // The count of four covers two inline, one display and one fenced formula. The broken formula
    // becomes a .math-error instead of a .math-typeset.
    page->waitFor("document.querySelectorAll('.math-typeset').length === 4");
    // KaTeX's drawing, in its own fonts, which the page's policy lets in as data only.
    EXPECT_TRUE(page->evaluateBool("document.querySelectorAll('.math-typeset .katex-html').length === 4"));
    // Fonts arrive asynchronously, so this waits until KaTeX_Main can be used rather than checking
    // once.
    page->waitFor("document.fonts.check('16px KaTeX_Main')");
    EXPECT_TRUE(page->evaluateBool("document.querySelector('.math-display.math-typeset .katex-display') !== null"));
    // A formula KaTeX refuses reads as its source, in the error colour, with the reason on hover.
    EXPECT_EQ(page->evaluate("(function () { var e = document.querySelector('.math-error');"
                             " return [e.textContent, e.title.indexOf('KaTeX parse error') === 0,"
                             " getComputedStyle(e).color !== getComputedStyle(e.parentElement).color]; })()"),
              "[\"$\\\\frac{1}{2$\",true,true]");
    // The diagram is an SVG in its pre; the broken one shows its source and Mermaid's error.
    EXPECT_TRUE(page->evaluateBool("document.querySelector('pre.mermaid-drawn > svg g.node') !== null"));
    // firstChild.data is the diagram's source text node, which comes before the error message
    // element inside the same pre.
    EXPECT_EQ(page->evaluate("(function () { var e = document.querySelector('pre.diagram-error');"
                             " return [e.firstChild.data, e.querySelector('.diagram-error-message').textContent"
                             " .indexOf('Parse error') >= 0]; })()"),
              "[\"flowchart LR\\n  A --> \\n\",true]");
}

TEST_F(FormulasAndDiagramsTest, ContentThatBringsFormulasLaterGetsTheLibrariesThen) {
    show("Nothing to typeset yet.\n");
    // The first page had nothing to typeset, so the libraries must be fetched when an update
    // brings formulas and diagrams.
    save(kFormulasAndDiagram);
    page->waitFor(
        "document.querySelectorAll('.math-typeset').length === 4"
        " && document.querySelector('pre.mermaid-drawn > svg') !== null");
}

TEST_F(FormulasAndDiagramsTest, ASaveThatChangesOneFormulaRedrawsThatBlockOnly) {
    show("# Notes\n\nFirst $a^2$.\n\nSecond $b^2$.\n\n```mermaid\nflowchart LR\n  A --> B\n```\n");
    // Tags each typeset formula and drawn SVG with an expando property, which an element replaced
    // by a redraw will not carry. The trailing 0 gives evaluate a plain result.
    page->evaluate(
        "Array.from(document.querySelectorAll('.math-typeset, pre.mermaid-drawn svg'))"
        ".forEach(function (e) { e.inkwardenKept = true; }); 0");
    save("# Notes\n\nFirst $a^2$.\n\nSecond $c^3$.\n\n```mermaid\nflowchart LR\n  A --> B\n```\n");
    // Waiting for the second formula to contain c shows that the changed block has been redrawn.
    page->waitFor(
        "document.querySelectorAll('.math-typeset').length === 2"
        " && document.querySelectorAll('.math-typeset')[1].textContent.indexOf('c') >= 0");
    // Settling afterwards ensures no further redraw is pending before the tags are read.
    page->waitFor(kSettled);
    // The elements are, in order, the first formula, the second formula and the diagram's SVG. So
    // [true,false,true] means only the edited formula was replaced.
    EXPECT_EQ(page->evaluate("Array.from(document.querySelectorAll('.math-typeset, pre.mermaid-drawn svg'))"
                             ".map(function (e) { return e.inkwardenKept === true; })"),
              "[true,false,true]");
}

TEST_F(FormulasAndDiagramsTest, DiagramsAreDrawnAgainInTheColoursOfANewTheme) {
    show("```mermaid\nflowchart LR\n  A[Start] --> B[End]\n```\n");
    page->waitFor("document.querySelector('pre.mermaid-drawn > svg') !== null");
    // The fill of the first node's rectangle in the light theme is kept for comparison after the
    // switch.
    const std::string lightFill =
        page->evaluate("getComputedStyle(document.querySelector('pre.mermaid-drawn g.node rect')).fill");
    page->evaluate("setTheme('dark'); 0");
    // The theme switch replaces the drawn SVG, so this waits for the new theme and for an SVG to
    // be present again.
    page->waitFor("Inkwarden.diagrams.theme === 'dark' && document.querySelector('pre.mermaid-drawn > svg') !== null");
    page->waitFor(kSettled);
    EXPECT_NE(page->evaluate("getComputedStyle(document.querySelector('pre.mermaid-drawn g.node rect')).fill"),
              lightFill);
}

TEST_F(FormulasAndDiagramsTest, FindReadsATypesetFormulaAsItShows) {
    show("The term $\\mathrm{zeta}$ once.\n");
    page->waitFor("document.querySelector('.math-typeset') !== null");
    page->evaluate("findInPage('zeta'); 0");
    page->waitFor("Inkwarden.find.marks.length > 0");
    // One mark, and none inside .katex-mathml, means the hidden MathML copy of the formula is not
    // searched. The visible text gives one match rather than two.
    EXPECT_EQ(page->evaluate("[Inkwarden.find.marks.length, document.querySelector('.katex-mathml mark') === null]"),
              "[1,true]");
}

// The shapes of attack that formulas and diagrams are known for, written in the document's own
// syntax and forged as raw HTML placeholders: none may run script, load anything from a web
// address, put a link or a picture in the page, or keep the page from answering.
struct HostileCase {
    // Used as the test's name, through PrintTo and CaseName.
    const char* name;
    std::string markdown;
};

// Lets googletest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFormulasAndDiagrams : public FormulasAndDiagramsTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFormulasAndDiagrams, RunAndLoadNothing) {
    show(GetParam().markdown);
    page->waitFor(kSettled);
    // Whatever a click on a drawing would set off.
    page->evaluate(
        "document.querySelectorAll('#content svg *').forEach(function (e) {"
        " e.dispatchEvent(new MouseEvent('click', { bubbles: true })); }); 0");
    page->flushMessages();
    // Each case's script, if it ever ran, would set window.ran to its own number, so undefined
    // means none ran, clicks included.
    EXPECT_EQ(page->evaluate("typeof window.ran"), "\"undefined\"");
    EXPECT_EQ(page->evaluate("performance.getEntriesByType('resource').filter(function (e) {"
                             " return /^(https?|javascript):/.test(e.name); }).length"),
              "0");
    // Links, href-bearing elements, images, frames and foreignObject inside the content are all
    // collected. Only references starting with # pass, since they point within the page. The
    // outerHTML of the rest is returned so that a failure shows the offending element.
    EXPECT_EQ(page->evaluate("Array.from(document.querySelectorAll('#content a[href], #content [*|href], #content img,"
                             " #content image, #content iframe, #content foreignObject'))"
                             ".filter(function (e) { var h = e.getAttribute('href') || e.getAttribute('xlink:href');"
                             " return !(h && h.charAt(0) === '#'); }).map(function (e) { return e.outerHTML; })"),
              "[]");
    // Catches url() references to web or javascript addresses in any style element, such as those
    // that themeCSS or \htmlStyle would inject.
    EXPECT_FALSE(
        page->evaluateBool("Array.from(document.querySelectorAll('style')).some(function (s) {"
                           " return /url\\(\\s*['\"]?(https?|javascript):/i.test(s.textContent); })"));
}

// The recursive, exponential and huge-size cases test that the page keeps answering. For them,
// show's wait for kSettled must finish, and the checks must still pass.
INSTANTIATE_TEST_SUITE_P(
    FormulasAndDiagrams, HostileFormulasAndDiagrams,
    testing::Values(
        HostileCase{"hrefWithScript", "$\\href{javascript:window.ran=1}{click}$ $$\\href{http://127.0.0.1:9/}{x}$$"},
        HostileCase{"urlAndIncludegraphics",
                    "$\\url{javascript:window.ran=2}$ $\\includegraphics{http://127.0.0.1:9/a.png}$"},
        HostileCase{"htmlExtensions",
                    "$\\htmlData{x=1}{a}$ $\\htmlId{content}{b}$ $\\htmlClass{math-inline}{c}$"
                    " $\\htmlStyle{background:url(http://127.0.0.1:9/s)}{d}$"},
        HostileCase{"recursiveDef", "$\\def\\a{\\a\\a}\\a$ and $\\gdef\\b{\\b x}\\b$"},
        HostileCase{
            "exponentialDef",
            "$$\\def\\d#1{#1#1}\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{\\d{x}}}}}}}}}}}}}}}}$$"},
        HostileCase{"hugeSizes", "$\\rule{100000em}{100000em}$ $\\kern100000em x$"},
        HostileCase{"forgedFormulaPlaceholders",
                    "<span class=\"math-inline\">$\\href{javascript:window.ran=3}{x}$</span>\n\n"
                    "<div class=\"math-display\"><img src=\"x\" onerror=\"window.ran=4\">$$x$$</div>"},
        HostileCase{"labelsWithMarkup",
                    "```mermaid\nflowchart LR\n  A[\"<img src=x onerror=window.ran=5>\"] --> B[\"<script>window.ran=6"
                    "</script>\"]\n  B --> C[\"<a href='javascript:window.ran=7'>c</a><iframe src=http://127.0.0.1:9/>"
                    "</iframe>\"]\n```\n"},
        HostileCase{"clickDirectives",
                    "```mermaid\nflowchart LR\n  A --> B\n  click A call eval(\"window.ran=8\")\n"
                    "  click B \"javascript:window.ran=9\" \"tip\"\n  click A href \"http://127.0.0.1:9/\"\n```\n"},
        HostileCase{"initDirectiveLoweringTheSecurityLevel",
                    "```mermaid\n%%{init: {\"securityLevel\": \"loose\", \"startOnLoad\": true, \"htmlLabels\": true,"
                    " \"themeCSS\": \"svg { background: url(http://127.0.0.1:9/t) }\"}}%%\nflowchart LR\n"
                    "  A[\"<img src=x onerror=window.ran=10>\"] --> B\n  click A call eval(\"window.ran=11\")\n```\n"},
        HostileCase{"sequenceAndClassDiagramLinks",
                    "```mermaid\nsequenceDiagram\n  participant A\n  link A: Home @ javascript:window.ran=12\n"
                    "  A->>A: <img src=x onerror=window.ran=13>\n```\n\n"
                    "```mermaid\nclassDiagram\n  class C\n  link C \"javascript:window.ran=14\"\n"
                    "  click C call eval(\"window.ran=15\")\n```\n"},
        HostileCase{"forgedDiagramPlaceholder",
                    "<pre class=\"mermaid-diagram\">%%{init: {\"securityLevel\": \"loose\"}}%%\nflowchart LR\n"
                    "  A --> B\n  click A call eval(\"window.ran=16\")</pre>\n"}),
    test::CaseName());

}  // namespace
}  // namespace inkwarden
