// Long documents reach the page in parts: the first screens at once, the rest appended between
// frames. In the real engine the page then holds exactly what one replacement gives, and find,
// print, heading jumps and scroll restores act on the whole document even while parts are still
// arriving.

#include "InkwardenApp/Model/Page/BlockChanges.h"
#include "InkwardenApp/Model/Page/ContentPlan.h"
#include "InkwardenApp/Model/Page/FragmentBlocks.h"
#include "InkwardenCore/DocumentOpening.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "support/Corpus.h"
#include "views/WebViewFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace inkwarden::test {
namespace {

using namespace std::chrono_literals;

// Laying out 10 MB takes tens of seconds on a loaded machine.
constexpr auto largeBound = std::chrono::milliseconds(240s);

// Markdown of numbered sections, each with a heading, running text holding the word "needle"
// once, a list, a quotation, and every fourth a table and a code block, up to about bytes.
std::string sections(std::size_t bytes) {
    std::string text = "# A long document\n\n";
    for (int n = 1; text.size() < bytes; ++n) {
        const std::string number = std::to_string(n);
        text += "## Section " + number + "\n\nThe running text of section " + number
                + " holds a needle, some *emphasis*, `inline code` and [a link](https://example.com/" + number
                + ").\n\n- first item\n- second item\n\n> A quotation in section " + number + ".\n\n";
        if (n % 4 == 0) {
            text += "| column | value |\n|---|---|\n| n | " + number + " |\n\n```js\nconst section = " + number
                    + ";\nconsole.log(section * 2);\n```\n\n";
        }
    }
    return text;
}

std::string render(const std::string& markdown) { return MarkdownRenderer::render(markdown); }

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
}

// Shows html the way the bridge does for a long fragment: a page with the first part, then the
// rest to append. With hold, the page appends nothing by itself, so the rest stays waiting.
void showInParts(WebViewFixture& page, const std::string& html, bool hold = false,
                 std::chrono::milliseconds bound = WebViewFixture::defaultBound) {
    const std::optional<FragmentParts> parts = ContentPlan::partsOf(html);
    ASSERT_TRUE(parts);
    page.loadPage(parts->first);
    if (hold) page.evaluate("Inkwarden.content.scheduleSlice = function () {}, 0");
    const ScriptCallResult appended =
        page.callAsync("appendContent(html, cuts); return Inkwarden.content.pending !== null;",
                       {{"html", std::string(parts->rest)}, {"cuts", parts->cuts}}, bound);
    ASSERT_TRUE(appended.ok) << appended.error;
    ASSERT_EQ(appended.json, "true");
}

constexpr const char* contentState =
    "(function () { Inkwarden.highlighting.finish();"
    " return JSON.stringify([document.getElementById('content').innerHTML, Inkwarden.headings.all.length,"
    " Inkwarden.headings.main.length]); })()";

TEST(PartedContentTest, EndsAsOneReplacementLeavesThePage) {
    const std::string html = render(sections(600'000));
    WebViewFixture parted;
    WebViewFixture whole;
    showInParts(parted, html);
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", html}}).ok);
    parted.waitFor("Inkwarden.content.pending === null", 60s);
    EXPECT_EQ(parted.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// A long document's opening, rendered alone and shown while the whole renders, then grown by
// appending the rest of the whole, ends as the whole: its link defined at the end included.
TEST(PartedContentTest, AnOpeningGrownByTheRestEndsAsTheWhole) {
    const std::string markdown =
        "See [the guide][guide].\n\n" + sections(600'000) + "\n[guide]: https://example.com/guide\n";
    const std::string html = render(markdown);
    const std::string opening = render(DocumentOpening::of(markdown, ContentPlan::firstPartBytes).value());
    ASSERT_TRUE(html.starts_with(opening));
    const std::optional<FragmentParts> rest = ContentPlan::restAfter(html, opening.size());
    ASSERT_TRUE(rest && rest->first == opening);

    WebViewFixture grown;
    WebViewFixture whole;
    grown.loadPage(opening);
    ASSERT_TRUE(
        grown.callAsync("appendContent(html, cuts);", {{"html", std::string(rest->rest)}, {"cuts", rest->cuts}}).ok);
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", html}}).ok);
    grown.waitFor("Inkwarden.content.pending === null", 60s);
    EXPECT_EQ(grown.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// The host passes a long rest in pieces cut anywhere, even inside a tag; the page joins them
// before the append that follows, whose cuts count them in.
TEST(PartedContentTest, ARestReceivedInPiecesEndsAsTheWhole) {
    const std::string html = render(sections(600'000));
    const std::optional<FragmentParts> parts = ContentPlan::partsOf(html);
    ASSERT_TRUE(parts);
    const std::string rest(parts->rest);
    const std::size_t inTag = rest.find("<li>", rest.size() / 3) + 2;
    const std::size_t later = rest.size() * 2 / 3;

    WebViewFixture pieces;
    WebViewFixture whole;
    pieces.loadPage(parts->first);
    ASSERT_TRUE(pieces.callAsync("receiveContent(html);", {{"html", rest.substr(0, inTag)}}).ok);
    ASSERT_TRUE(pieces.callAsync("receiveContent(html);", {{"html", rest.substr(inTag, later - inTag)}}).ok);
    ASSERT_TRUE(
        pieces.callAsync("appendContent(html, cuts);", {{"html", rest.substr(later)}, {"cuts", parts->cuts}}).ok);
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", html}}).ok);
    pieces.waitFor("Inkwarden.content.pending === null && Inkwarden.content.received.length === 0", 60s);
    EXPECT_EQ(pieces.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// A find parses only the waiting parts whose HTML may hold its query, so that reading must never
// miss a match: every stretch of every text node, folded as a find folds it, is found in the HTML
// of its part. The parts are those of real documents, then of markup that trips a plain reading
// (references, a quoted ">", a quote in an attribute's name, a first line break in pre, CR LF,
// a final sigma).
TEST(PartedContentTest, APartsHTMLMayHoldEveryStretchOfItsText) {
    std::string html;
    for (const std::string& document : fixtureDocuments()) html += render(document);
    html +=
        "<p>AT&amp;T &lt;tag&gt; &quot;q&quot; caf&#xe9; &#233;t&#233; &#x1F600; \u039f\u0394\u039f\u03a3 "
        "\u03a3\u039f\u03a6\u039f\u03a3</p>\n<pre><code>\nfirst line\r\nsecond</code></pre>\n"
        "<p><a href=\"x\" title=\"a>b\" '<suspense=\"\">link text</a> after</p>\n"
        "<table><tbody><tr><td>cell one</td></tr></tbody></table>\n<p>one<br>two <em>in</em>side</p>\n";
    const std::optional<FragmentParts> parts = ContentPlan::cut(html, 2048, 2048);
    ASSERT_TRUE(parts);
    WebViewFixture page;
    page.loadPage(parts->first);
    page.evaluate("Inkwarden.content.scheduleSlice = function () {}, 0");
    ASSERT_TRUE(
        page.callAsync("appendContent(html, cuts);", {{"html", std::string(parts->rest)}, {"cuts", parts->cuts}}).ok);
    const ScriptCallResult checked = page.callAsync(
        "var parts = Inkwarden.content.pending, missed = [], stretches = 0, passedOver = 0;\n"
        "for (var i = parts.next; i < parts.bounds.length - 1; i++) {\n"
        "    var html = Inkwarden.content.partHTML(parts, i, i + 1);\n"
        "    var walker = document.createTreeWalker(Inkwarden.content.parse(html), NodeFilter.SHOW_TEXT);\n"
        "    while (walker.nextNode()) {\n"
        "        var chars = Array.from(walker.currentNode.data);\n"
        "        for (var start = 0; start < chars.length; start += 3) {\n"
        "            [1, 4, 13].forEach(function (length) {\n"
        "                var q = Inkwarden.find.foldText(chars.slice(start, start + "
        "length).join('')).replace(/\\u03c2/g, "
        "'\\u03c3');\n"
        "                stretches++;\n"
        "                if (!Inkwarden.find.htmlMayHold(html, q)) { missed.push(q); }\n"
        "            });\n"
        "        }\n"
        "    }\n"
        "    if (!Inkwarden.find.htmlMayHold(html, 'text found nowhere')) { passedOver++; }\n"
        "}\n"
        "return [missed.slice(0, 5), stretches > 10000, passedOver === parts.bounds.length - 1 - parts.next];",
        {}, 60s);
    ASSERT_TRUE(checked.ok) << checked.error;
    // Nothing missed, over many stretches, and every part passed over for a query it does not hold.
    EXPECT_EQ(checked.json, "[[],true,true]");
}

TEST(PartedContentTest, NewContentDropsThePartsStillWaiting) {
    WebViewFixture page;
    showInParts(page, render(sections(600'000)), true);
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", "<h2>Other</h2>\n"}}).ok);
    EXPECT_EQ(
        page.evaluate(
            "[Inkwarden.content.pending, document.getElementById('content').innerHTML, Inkwarden.headings.all.length]"),
        R"([null,"<h2>Other</h2>\n",1])");
}

TEST(PartedContentTest, PrintingAppendsAndHighlightsEverythingFirst) {
    const std::string html = render(sections(600'000));
    WebViewFixture page;
    showInParts(page, html, true);
    // Runs after the page's own listener, when the engine is about to lay the page out for print.
    page.evaluate(
        "window.addEventListener('beforeprint', function () {"
        " window.atPrint = [Inkwarden.content.pending === null,"
        " document.querySelectorAll('#content pre code[data-highlighted]').length]; }), 0");
    page.evaluate("window.dispatchEvent(new Event('beforeprint')), 0", 60s);
    EXPECT_EQ(page.evaluate("window.atPrint"), "[true," + std::to_string(count(html, "<pre")) + "]");
}

// A find reads the parts still waiting without appending them: code blocks holding a match are
// highlighted before they are marked, so the marks outlive the highlighter, and once appended
// the page is the one a find over the whole content gives.
TEST(PartedContentTest, AFindOverPartsStillWaitingEndsAsAFindOverTheWhole) {
    const std::string html = render(sections(600'000));
    const std::string find =
        "findInPage(query); return [Inkwarden.content.pending !== null, Inkwarden.find.marks.length];";
    WebViewFixture parted;
    WebViewFixture whole;
    showInParts(parted, html, true);
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", html}}).ok);
    const ScriptCallResult wholeFound = whole.callAsync(find, {{"query", "Section"}}, 60s);
    const ScriptCallResult partedFound = parted.callAsync(find, {{"query", "Section"}}, 60s);
    ASSERT_TRUE(wholeFound.ok && partedFound.ok) << wholeFound.error << partedFound.error;
    // Every section says it in its heading, running text and quotation, and every fourth twice
    // more in its code.
    const std::size_t sections = count(html, "<h2");
    const std::string matches = std::to_string(3 * sections + 2 * (sections / 4));
    EXPECT_EQ(partedFound.json, "[true," + matches + "]");
    EXPECT_EQ(wholeFound.json, "[false," + matches + "]");
    parted.evaluate("finishContent(), 0", 60s);
    EXPECT_EQ(parted.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// The current match among parts still waiting is scrolled to once a slice has appended it.
TEST(PartedContentTest, AMatchStillWaitingIsScrolledToOnceAppended) {
    const std::string html = render(sections(600'000));
    WebViewFixture page;
    showInParts(page, html, true);
    page.evaluate("findInPage('Section'), findPrev(), 0", 60s);
    ASSERT_EQ(page.evaluate("[Inkwarden.find.pendingMark !== null, "
                            "Inkwarden.find.marks[Inkwarden.find.current].isConnected, window.scrollY]"),
              "[true,false,0]");
    // One slice long enough for every part.
    page.evaluate("Inkwarden.content.sliceMs = 1e9, Inkwarden.content.appendSlice(Inkwarden.content.generation), 0",
                  60s);
    page.waitForScrollToSettle(60s);
    EXPECT_EQ(
        page.evaluate("(function () { var r = Inkwarden.find.marks[Inkwarden.find.current].getBoundingClientRect();"
                      " return [Inkwarden.find.pendingMark, r.top > 0 && r.bottom < window.innerHeight]; })()"),
        "[null,true]");
}

TEST(PartedContentTest, HeadingKeysReachHeadingsStillWaiting) {
    const std::string html = render(sections(600'000));
    const std::size_t headings = count(html, "<h2") + 1;
    WebViewFixture page;
    showInParts(page, html, true);
    // The bottom of the whole document, then back to one of its last two headings (the last one
    // may be in view already, below the top).
    page.pressKey("G");
    page.waitForScrollToSettle(60s);
    page.pressKey("less");
    page.waitForScrollToSettle(60s);
    EXPECT_EQ(
        page.evaluate("[Inkwarden.content.pending, Inkwarden.headings.all.length, Inkwarden.headings.main.length]"),
        "[null," + std::to_string(headings) + "," + std::to_string(headings) + "]");
    const double fromEnd = page.evaluateNumber(
        "Inkwarden.headings.main.length - Inkwarden.headings.main.findIndex(function (h) {"
        " var rest = parseFloat(getComputedStyle(h).scrollMarginTop) || 0;"
        " return Math.abs(h.getBoundingClientRect().top - rest) < 2; })");
    EXPECT_GE(fromEnd, 1);
    EXPECT_LE(fromEnd, 2);
}

// The end of a long document is shown before the parts in front of it, after a spacer that
// stands for them: G reaches the true end at once, the page is about as tall as the whole, a find
// marks in document order, and once the parts are there the page is what one replacement gives.
TEST(PartedContentTest, TheEndIsThereBeforeThePartsInFrontOfIt) {
    const std::string html = render(sections(600'000));
    WebViewFixture parted;
    WebViewFixture whole;
    showInParts(parted, html, true);
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", html}}, 60s).ok);
    const double wholeHeight = std::stod(whole.evaluate("document.documentElement.scrollHeight", 60s));

    parted.pressKey("G");
    parted.waitForScrollToSettle(60s);
    EXPECT_TRUE(parted.evaluateBool("Inkwarden.content.pending !== null"
                                    " && window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1"));
    // The document's last block is the page's, in view.
    const std::string lastBlock =
        "(function () { var last = document.querySelector('#content > :last-child');"
        " var r = last.getBoundingClientRect(); return [last.textContent, r.bottom > 0 && r.bottom <= window.innerHeight];"
        " })()";
    EXPECT_EQ(parted.evaluate(lastBlock, 60s), whole.evaluate("window.scrollTo(0, document.documentElement.scrollHeight),"
                                                         + lastBlock, 60s));
    const double partedHeight = std::stod(parted.evaluate("document.documentElement.scrollHeight", 60s));
    EXPECT_NEAR(partedHeight / wholeHeight, 1.0, 0.35);

    // The marks in the page come in document order, the last part's after those in front of it.
    const std::string marks =
        "findInPage('Section'); var shown = Inkwarden.find.marks.filter(function (m) { return m.isConnected; });"
        " return [Inkwarden.find.marks.length, shown.every(function (m, i) { return i === 0"
        " || (shown[i - 1].compareDocumentPosition(m) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0; })];";
    const ScriptCallResult partedFound = parted.callAsync(marks, {}, 60s);
    const ScriptCallResult wholeFound = whole.callAsync(marks, {}, 60s);
    ASSERT_TRUE(partedFound.ok && wholeFound.ok) << partedFound.error << wholeFound.error;
    EXPECT_EQ(partedFound.json, wholeFound.json);
    // The last match is the last one in the page.
    EXPECT_TRUE(parted.evaluateBool("findPrev(), Inkwarden.find.marks[Inkwarden.find.current].isConnected"));
    parted.evaluate("findInPage(''), 0", 60s);
    whole.evaluate("findInPage(''), 0", 60s);

    // One slice long enough for every part, with the reader at the end: they stay there.
    parted.pressKey("G");
    parted.waitForScrollToSettle(60s);
    parted.evaluate("Inkwarden.content.sliceMs = 1e9, Inkwarden.content.appendSlice(Inkwarden.content.generation), 0",
                    60s);
    EXPECT_EQ(parted.evaluate("[Inkwarden.content.pending, window.scrollY + window.innerHeight >="
                              " document.documentElement.scrollHeight - 1]",
                              60s),
              "[null,true]");
    EXPECT_EQ(parted.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// A find's current match stays in view while the parts in front of it arrive, one per slice with
// frames between them: one in the end shown first, a few screens above the bottom, scrolled to at
// once, and one in the middle, scrolled to when its part is appended. A find made before the parts
// have arrived counts the match once from its first answer.
TEST(PartedContentTest, TheCurrentMatchStaysInViewWhileThePartsInFrontOfItArrive) {
    std::string tail;
    for (int n = 1; n <= 60; ++n) tail += "\nParagraph " + std::to_string(n) + " after the word.\n";
    const std::string word = "\nThe lodestar.\n";
    const struct {
        const char* where;
        std::string markdown;
    } cases[] = {
        {"in the end", sections(600'000) + word + tail},
        {"in the middle", sections(300'000) + word + sections(300'000) + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        WebViewFixture page;
        showInParts(page, render(c.markdown), true);
        page.pressKey("G");
        page.waitForScrollToSettle(60s);
        const ScriptCallResult found = page.callAsync(
            "findInPage('lodestar'); return [Inkwarden.content.pending !== null, Inkwarden.find.marks.length];", {}, 60s);
        ASSERT_TRUE(found.ok) << found.error;
        ASSERT_EQ(found.json, "[true,1]");
        // The slices whose page holds the match out of view, a few frames after each.
        const ScriptCallResult arrived = page.callAsync(
            "var content = Inkwarden.content, mark = Inkwarden.find.marks[0], out = [];\n"
            "content.sliceMs = 0; content.sliceMaxMs = 0;\n"
            "for (var slice = 0; content.pending; slice++) {\n"
            "    content.appendSlice(content.generation);\n"
            "    for (var f = 0; f < 3; f++) { await new Promise(function (r) { requestAnimationFrame(r); }); }\n"
            "    var r = mark.getBoundingClientRect();\n"
            "    if (mark.isConnected && !(r.top >= 0 && r.bottom <= window.innerHeight)) { out.push(slice); }\n"
            "}\n"
            "return [slice > 5, out];",
            {}, 60s);
        ASSERT_TRUE(arrived.ok) << arrived.error;
        EXPECT_EQ(arrived.json, "[true,[]]");
        page.waitForScrollToSettle(60s);
        EXPECT_TRUE(page.evaluateBool("(function () { var r = Inkwarden.find.marks[0].getBoundingClientRect();"
                                      " return r.top >= 0 && r.bottom <= window.innerHeight; })()"));
    }
}

// The top key pressed at the end while the parts in front of it arrive reaches the top: a slice
// right after it neither leaves the reader halfway nor takes them back to the end.
TEST(PartedContentTest, TheTopKeyReachesTheTopWhileThePartsArrive) {
    WebViewFixture page;
    showInParts(page, render(sections(600'000)), true);
    page.pressKey("G");
    page.waitForScrollToSettle(60s);
    ASSERT_GT(page.evaluateNumber("window.scrollY"), 0);
    page.evaluate("Inkwarden.keys.actions.top(), Inkwarden.content.appendSlice(Inkwarden.content.generation), 0", 60s);
    EXPECT_EQ(page.waitForScrollToSettle(60s), 0);
}

// A long document's last paragraph as it is being written, and as the next save has it.
constexpr const char* beingWritten = "\nThe last paragraph, still being written\n";
constexpr const char* writtenOut = "\nThe last paragraph, written to its end.\n\nAnd one more.\n";

// Shows html in parts, held, with where the rest begins, as the bridge sends a long document.
void showInPartsAt(WebViewFixture& page, const std::string& html) {
    const std::optional<FragmentParts> parts = ContentPlan::partsOf(html);
    ASSERT_TRUE(parts);
    page.loadPage(parts->first);
    page.evaluate("Inkwarden.content.scheduleSlice = function () {}, 0");
    ASSERT_TRUE(page.callAsync("appendContent(html, cuts, at);", {{"html", std::string(parts->rest)},
                                                                     {"cuts", parts->cuts},
                                                                     {"at", std::to_string(parts->restAt)}},
                               60s)
                    .ok);
}

// The arguments of updateContentBlocks for a block update.
std::vector<std::pair<std::string, std::string>> blockUpdateArguments(const ContentPlan& update) {
    return {{"shownShape", update.blocks->shownShape},
            {"keepFront", std::to_string(update.blocks->keepFront)},
            {"keepBack", std::to_string(update.blocks->keepBack)},
            {"html", std::string(update.blocks->html)},
            {"from", std::to_string(update.changedFrom)},
            {"to", std::to_string(update.changedTo)}};
}

// A document that grows at its end while parts of it are still waiting changes only the text
// waiting and its end: a block update there and an append that continues the rest leave the
// parts in front waiting, the new end is shown at once, and the page ends as the whole.
TEST(PartedContentTest, ADocumentGrowingWhilePartsWaitChangesOnlyItsEnd) {
    const std::string markdown = sections(600'000);
    const std::string shown = render(markdown + beingWritten);
    const std::string edited = render(markdown + writtenOut);
    const std::string grown = edited + render(sections(300'000));

    WebViewFixture page;
    showInPartsAt(page, shown);
    page.pressKey("G");
    page.waitForScrollToSettle(60s);

    PageHolding holding;
    holding.shown = shown;
    const ContentPlan update = ContentPlan::make(holding, edited);
    ASSERT_EQ(update.step, ContentPlan::Step::updateBlocks);
    const ScriptCallResult updated = page.callAsync(
        "updateContentBlocks(shownShape, keepFront, keepBack, html, from, to);"
        " return [Inkwarden.content.pending !== null, document.querySelector('#content > :last-child').textContent,"
        " window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1];",
        blockUpdateArguments(update), 60s);
    ASSERT_TRUE(updated.ok) << updated.error;
    EXPECT_EQ(updated.json, R"([true,"And one more.",true])");

    // More than a part more: the host appends it as the rest after what the page holds.
    const std::optional<FragmentParts> more = ContentPlan::extensionOf(edited, grown);
    ASSERT_TRUE(more);
    const ScriptCallResult appended = page.callAsync(
        "appendContent(html, cuts, at); return [Inkwarden.content.pending.next > 0 || Inkwarden.content.pending !== null,"
        " window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1];",
        {{"html", std::string(more->rest)}, {"cuts", more->cuts}, {"at", std::to_string(more->restAt)}}, 60s);
    ASSERT_TRUE(appended.ok) << appended.error;
    EXPECT_EQ(appended.json, "[true,true]");
    EXPECT_TRUE(page.evaluateBool("Inkwarden.content.pending.html.length > 600000")) << "joined to the text waiting";

    WebViewFixture whole;
    whole.loadPage("");
    ASSERT_TRUE(whole.callAsync("updateContent(html);", {{"html", grown}}, 60s).ok);
    page.evaluate("finishContent(), 0", 60s);
    EXPECT_EQ(page.evaluate(contentState, 60s), whole.evaluate(contentState, 60s));
}

// Every face the page declares is loading once a long document's parts begin to arrive: a font
// that arrived later would have the engine lay out all that was appended by then again, for
// seconds. A save while the parts arrive means the document is being written, and from then on a
// slice appends only as much as the pace of the one before allows in the slice's time, at least a
// part, so that the next save waits no longer than that; until then a slice appends what that pace
// allows in the longer time a slice may take to lay out what it appended.
TEST(PartedContentTest, ADocumentBeingWrittenIsAppendedAtItsPaceWithItsFontsLoadedUpFront) {
    const std::string markdown = sections(600'000);
    const std::string shown = render(markdown + beingWritten);
    WebViewFixture page;
    showInPartsAt(page, shown);
    EXPECT_EQ(page.evaluate("(function () { var unloaded = []; document.fonts.forEach(function (face) {"
                            " unloaded.push(face.status === 'unloaded'); }); return unloaded; })()"),
              "[false,false,false]");

    PageHolding holding;
    holding.shown = shown;
    const ContentPlan update = ContentPlan::make(holding, render(markdown + writtenOut));
    ASSERT_EQ(update.step, ContentPlan::Step::updateBlocks);
    ASSERT_TRUE(page.callAsync("updateContentBlocks(shownShape, keepFront, keepBack, html, from, to);",
                               blockUpdateArguments(update), 60s)
                    .ok);
    // A pace of a thousand units in a slice's time, and all of them in the time a slice may take to
    // lay out what it appended.
    const std::string slice =
        "(function () { Inkwarden.content.unitsPerMs = 1e-3; Inkwarden.content.layoutMaxMs = 1e12;"
        " Inkwarden.content.sliceMs = Inkwarden.content.sliceMaxMs = 1e6;"
        " var parts = Inkwarden.content.pending, before = parts.next, following = Inkwarden.content.following;"
        " Inkwarden.content.appendSlice(Inkwarden.content.generation);"
        " return [following, parts.next - before, Inkwarden.content.pending === null]; })()";
    EXPECT_EQ(page.evaluate(slice, 60s), "[true,1,false]");
    page.evaluate("Inkwarden.content.following = false, 0");
    EXPECT_EQ(page.evaluate(slice, 60s).substr(0, 7), "[false,") << "a slice appends what its layout time allows";
    EXPECT_TRUE(page.evaluateBool("Inkwarden.content.pending === null"));
}

// The change marks of a save whose blocks lie among the parts still waiting wait for those parts
// instead of laying the whole document out at once, and come once the parts are there.
TEST(PartedContentTest, TheChangeMarksOfASaveWhilePartsWaitComeOnceTheyAreThere) {
    const std::string markdown = sections(600'000);
    const std::string shown = render(markdown + beingWritten);
    const std::string edited = render(markdown + writtenOut);
    WebViewFixture page;
    showInPartsAt(page, shown);

    PageHolding holding;
    holding.shown = shown;
    const ContentPlan update = ContentPlan::make(holding, edited);
    ASSERT_EQ(update.step, ContentPlan::Step::updateBlocks);
    const std::optional<BlockChanges> changes = blockChanges(shown, edited, *update.blocks);
    ASSERT_TRUE(changes && !changes->empty());
    const auto joined = [](const std::vector<std::size_t>& indexes) {
        std::string text;
        for (const std::size_t index : indexes) text += (text.empty() ? "" : ",") + std::to_string(index);
        return text;
    };
    std::vector<std::pair<std::string, std::string>> arguments = blockUpdateArguments(update);
    arguments.insert(arguments.end(), {{"shape", changes->shape},
                                       {"changed", joined(changes->changed)},
                                       {"removedBefore", joined(changes->removedBefore)}});
    const ScriptCallResult saved = page.callAsync(
        "updateContentBlocks(shownShape, keepFront, keepBack, html, from, to);"
        " showChanges(shape, changed, removedBefore);"
        " return [Inkwarden.content.pending !== null, Inkwarden.changes.marks.length];",
        arguments, 60s);
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.json, "[true,0]");
    page.evaluate("finishContent(), 0", 60s);
    EXPECT_EQ(page.evaluateNumber("Inkwarden.changes.marks.length"),
              changes->changed.size() + changes->removedBefore.size());
}

// Large pages: find asked while parts are still arriving marks every match of a document that
// reaches the page in many parts and shows the last one once it has arrived, and a reload restored
// to a scroll position lands on the same text. 3 MB arrive in parts as 10 MB do; laying out 10 MB
// in full took most of the test's bound on a loaded machine.
class LargePartedPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { document = new std::string(render(sections(3'000'000))); }
    static void TearDownTestSuite() {
        delete document;
        document = nullptr;
    }
    static std::string* document;
    // Highlighting thousands of code blocks adds minutes under load and nothing to what these
    // tests look at; the tests above cover it with parts.
    static WebViewFixture::Options plain() { return {.highlighter = false}; }
};

std::string* LargePartedPageTest::document = nullptr;

TEST_F(LargePartedPageTest, FindWhilePartsArriveMarksEveryMatch) {
    WebViewFixture page(plain());
    showInParts(page, *document, false, largeBound);
    const ScriptCallResult found = page.callAsync(
        "var waiting = Inkwarden.content.pending !== null; findInPage(query);"
        " return [waiting, Inkwarden.find.marks.length, Inkwarden.find.current, Inkwarden.find.marks[0].isConnected];",
        {{"query", "NEEDLE"}}, largeBound);
    ASSERT_TRUE(found.ok) << found.error;
    EXPECT_EQ(found.json, "[true," + std::to_string(count(*document, "needle")) + ",0,true]");
    // The last match, at the end of the document, is shown once the parts before it are there.
    page.evaluate("findPrev(), 0", largeBound);
    page.waitFor("Inkwarden.content.pending === null && Inkwarden.find.pendingMark === null", largeBound);
    page.waitForScrollToSettle(largeBound);
    EXPECT_TRUE(
        page.evaluateBool("(function () { var r = Inkwarden.find.marks[Inkwarden.find.current].getBoundingClientRect();"
                          " return r.top > 0 && r.bottom < window.innerHeight; })()"));
}

// Two pages of 10 MB laid out in full take longer than a test may on a loaded machine: the reload
// is shown on 3 MB, which reaches the page in parts the same way.
TEST_F(LargePartedPageTest, RestoredScrollAfterAReloadLandsOnTheSameText) {
    const std::string html = render(sections(3'000'000));
    // The section at the top of the window, the text there and how far below the top it starts.
    const std::string atTop =
        "(function () { var e = document.elementFromPoint(400, 5); var section = null;"
        " for (var i = 0; i < Inkwarden.headings.main.length && Inkwarden.headings.main[i].getBoundingClientRect().top "
        "<= 5; "
        "i++) {"
        "     section = Inkwarden.headings.main[i].textContent; }"
        " return [section, e.textContent.slice(0, 40), Math.round(e.getBoundingClientRect().top)]; })()";
    std::string fraction;
    std::string before;
    {
        WebViewFixture page(plain());
        showInParts(page, html, false, largeBound);
        page.evaluate("finishContent(), restoreScroll(0.6), 0", largeBound);
        fraction = page.evaluate("Inkwarden.messages.scrollFraction()", largeBound);
        before = page.evaluate(atTop, largeBound);
    }

    // A reload is a new page, laid out anew from its first part.
    WebViewFixture reloaded(plain());
    showInParts(reloaded, html, false, largeBound);
    reloaded.evaluate("restoreScroll(" + fraction + "), 0", largeBound);
    EXPECT_EQ(reloaded.evaluate(atTop, largeBound), before);
    EXPECT_TRUE(before.starts_with("[\"Section ")) << before;
}

}  // namespace
}  // namespace inkwarden::test
