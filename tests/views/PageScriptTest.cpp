#include "views/WebViewFixture.h"

#include "InkwardenApp/Model/Navigation/Shortcuts.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;

namespace inkwarden::test {
namespace {

// Pins the geometry whatever the style sheet says: headings 40 px high at 0, 1000, 2000 and 3000,
// the page 6040 px high, and jumps that bring a heading to the very top.
constexpr const char* pinnedLayout =
    "<style>html, body, #content { margin: 0; padding: 0; border: 0; max-width: none; }"
    " #content > * { margin: 0; padding: 0; border: 0; box-sizing: border-box; scroll-margin-top: 0; }</style>";

const std::string headingsPage = std::string(pinnedLayout) +
                                 "<h1 id=\"one\" style=\"height:40px\">One</h1><div style=\"height:960px\"></div>"
                                 "<h2 id=\"two\" style=\"height:40px\">Two</h2><div style=\"height:960px\"></div>"
                                 "<h3 id=\"three\" style=\"height:40px\">Three</h3><div style=\"height:960px\"></div>"
                                 "<h1 id=\"four\" style=\"height:40px\">Four</h1><div style=\"height:3000px\"></div>";

const std::string plainTallPage =
    std::string(pinnedLayout) + "<p style=\"height:40px\">Top</p><div style=\"height:6000px\"></div>";

class PageScriptTest : public ::testing::Test {
protected:
    WebViewFixture page;

    double scrollY() { return page.evaluateNumber("window.scrollY"); }

    void scrollInstantly(double y) {
        page.evaluate("window.scrollTo({ top: " + std::to_string(y) + ", behavior: 'instant' })");
        page.waitFor("window.scrollY === " + std::to_string(y));
    }

    std::vector<std::string> markTexts() {
        return json::parse(page.evaluate("Array.prototype.map.call(document.querySelectorAll('#content mark'),"
                                         " function (m) { return m.textContent; })"))
            .get<std::vector<std::string>>();
    }

    std::vector<std::string> markBackgrounds() {
        return json::parse(page.evaluate("Array.prototype.map.call(document.querySelectorAll('#content mark'),"
                                         " function (m) { return m.style.background; })"))
            .get<std::vector<std::string>>();
    }

    std::vector<std::string> markClasses() {
        return json::parse(page.evaluate("Array.prototype.map.call(document.querySelectorAll('#content mark'),"
                                         " function (m) { return m.className; })"))
            .get<std::vector<std::string>>();
    }
};

TEST_F(PageScriptTest, ScrollKeysMoveByLinesHalfPagesAndPages) {
    page.loadPage(plainTallPage);
    ASSERT_EQ(page.evaluateNumber("window.innerHeight"), 600);
    ASSERT_EQ(page.evaluateNumber("document.documentElement.scrollHeight - window.innerHeight"), 5440);
    struct Row {
        const char* key;
        KeyModifier modifiers;
        double expected;  // from 1000
    };
    const Row rows[] = {
        {"j", KeyModifier::none, 1060}, {"k", KeyModifier::none, 940},      {"d", KeyModifier::none, 1300},
        {"u", KeyModifier::none, 700},  {"space", KeyModifier::none, 1540}, {"space", KeyModifier::shift, 460},
        {"G", KeyModifier::none, 5440},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        scrollInstantly(1000);
        PageEvent event = page.pressKey(row.key, row.modifiers);
        EXPECT_TRUE(event.defaultPrevented);
        page.waitFor("window.scrollY === " + std::to_string(row.expected));
        EXPECT_EQ(page.waitForScrollToSettle(), row.expected);
    }
}

TEST_F(PageScriptTest, KeysWithModifiersOrInTextFieldsAreLeftAlone) {
    // The field sits in view at the top, so typing into it has no reason to scroll.
    page.loadPage(std::string(pinnedLayout) + "<div style=\"height:100px\"></div>"
                                              "<textarea id=\"field\" style=\"height:40px\"></textarea>"
                                              "<div style=\"height:6000px\"></div>");
    struct Row {
        const char* key;
        KeyModifier modifiers;
    };
    const Row rows[] = {
        {"j", KeyModifier::control},
        {"j", KeyModifier::alt},
        {"space", KeyModifier::control},
        // Not Ctrl+Shift+D or I: GTK may open its inspector for those.
        {"u", KeyModifier::control | KeyModifier::shift},
        {"J", KeyModifier::none},  // Shift turns j into J, which is not a key of the table
        {"K", KeyModifier::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        scrollInstantly(1000);
        PageEvent event = page.pressKey(row.key, row.modifiers);
        EXPECT_FALSE(event.defaultPrevented);
        EXPECT_EQ(page.waitForScrollToSettle(), 1000);
    }

    // The X server has no key that WebKit reports as Meta, so this one is dispatched in the page;
    // the same event without Meta shows that the route reaches the handler.
    const char* dispatch =
        "document.body.dispatchEvent(new KeyboardEvent('keydown',"
        " { key: 'j', metaKey: %s, bubbles: true, cancelable: true }))";
    char script[200];
    std::snprintf(script, sizeof script, dispatch, "true");
    EXPECT_EQ(page.evaluate(script), "true");  // not cancelled
    EXPECT_EQ(page.waitForScrollToSettle(), 1000);
    std::snprintf(script, sizeof script, dispatch, "false");
    EXPECT_EQ(page.evaluate(script), "false");
    page.waitFor("window.scrollY === 1060");

    scrollInstantly(0);
    page.evaluate("document.getElementById('field').focus()");
    PageEvent typed = page.pressKey("j");
    EXPECT_FALSE(typed.defaultPrevented);
    EXPECT_EQ(page.evaluateString("document.getElementById('field').value"), "j");
    EXPECT_EQ(page.waitForScrollToSettle(), 0);
}

// The page takes exactly the reading keys of the table of shortcuts, with the Shift each asks
// for, so that the shortcut card, which lists the same table, never disagrees with what a key
// does; a key pressed twice is taken on its second press. What each key does is pinned by the
// tests around this one.
TEST_F(PageScriptTest, TakesTheReadingKeysOfTheShortcutTable) {
    page.loadPage(plainTallPage);
    const auto taken = [&](std::string_view key, bool shift) {
        const ScriptCallResult result = page.callAsync(
            "return !document.body.dispatchEvent(new KeyboardEvent('keydown',"
            " { key: key, shiftKey: shift === 'true', bubbles: true, cancelable: true }));",
            {{"key", std::string(key)}, {"shift", shift ? "true" : "false"}});
        EXPECT_TRUE(result.ok) << result.error;
        return result.json == "true";
    };
    const auto counts = [](ShiftKey shift, bool held) {
        return shift == ShiftKey::either || (shift == ShiftKey::down) == held;
    };
    for (const ShortcutInfo& info : shortcuts) {
        const std::string_view key = info.pageKey.key;
        if (key.empty()) continue;
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(info.pageKey.action) + (held ? " with Shift" : " without Shift"));
            const ShortcutInfo* reader = nullptr;
            for (const ShortcutInfo& other : shortcuts) {
                if (other.pageKey.key == key && counts(other.pageKey.shift, held)) reader = &other;
            }
            if (reader && reader->pageKey.presses == 2) {
                EXPECT_FALSE(taken(key, held)) << "first press";
            }
            EXPECT_EQ(taken(key, held), reader != nullptr);
        }
    }
}

TEST_F(PageScriptTest, SecondGWithin300MillisecondsGoesToTheTop) {
    page.loadPage(plainTallPage);
    page.installPageClock();
    struct Step {
        const char* key;
        int delayBefore;  // virtual milliseconds since the previous key
        bool taken;       // whether the page prevents the key's default
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        bool reachesTop;
    };
    const Row rows[] = {
        {"pair at 299 ms", {{"g", 0, false}, {"g", 299, true}}, true},
        {"pair at 300 ms", {{"g", 0, false}, {"g", 300, false}}, false},
        {"late second press starts a new pair", {{"g", 0, false}, {"g", 300, false}, {"g", 100, true}}, true},
        {"third press starts a new pair", {{"g", 0, false}, {"g", 100, true}, {"g", 100, false}}, true},
        {"other keys in between", {{"g", 0, false}, {"j", 100, true}, {"g", 100, true}}, true},
        {"uppercase G is another key", {{"g", 0, false}, {"G", 0, true}, {"g", 0, true}}, true},
        {"single press", {{"g", 0, false}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        page.advancePageClock(1000ms);  // lets a pair left over from the previous row expire
        scrollInstantly(3000);
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            page.advancePageClock(std::chrono::milliseconds(row.steps[i].delayBefore));
            EXPECT_EQ(page.pressKey(row.steps[i].key).defaultPrevented, row.steps[i].taken) << "step " << i;
            page.waitForScrollToSettle();
        }
        double settled = page.waitForScrollToSettle();
        if (row.reachesTop) {
            EXPECT_EQ(settled, 0);
        } else {
            EXPECT_EQ(settled, 3000);
        }
    }
}

TEST_F(PageScriptTest, HeadingJumpsSkipHeadingsWithin5PixelsOfTheTop) {
    page.loadPage(headingsPage);
    struct Row {
        double from;
        const char* key;
        double expected;
        KeyModifier modifiers = KeyModifier::none;
    };
    const Row rows[] = {
        {0, "period", 1000},      // the first heading is at the top already
        {994, "period", 1000},    // 6 px below the top
        {995, "period", 2000},    // 5 px below counts as the current heading
        {1006, "comma", 1000},    // 6 px above the top
        {1005, "comma", 0},       // 5 px above counts as the current heading
        {4000, "period", 4000},   // past the last heading
        {0, "comma", 0},          // before the first
        {0, "greater", 1000},     // h1 and h2 only
        {1000, "greater", 3000},  // skips the h3
        {2500, "less", 1000},
        {3500, "less", 3000},
        {500, "less", 0},
        // The same symbols typed with Shift, as on keyboards where they share a key with , and .
        {2500, "comma", 1000, KeyModifier::shift},
        {1000, "period", 3000, KeyModifier::shift},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " from " + std::to_string(row.from));
        scrollInstantly(row.from);
        PageEvent event = page.pressKey(row.key, row.modifiers);
        EXPECT_TRUE(event.defaultPrevented);
        page.waitFor("window.scrollY === " + std::to_string(row.expected));
        EXPECT_EQ(page.waitForScrollToSettle(), row.expected);
    }
}

TEST_F(PageScriptTest, RepeatedHeadingJumpsWalkOnPastAScrollMargin) {
    // A style sheet may keep room above a heading that is jumped to; the 5 px allowance then
    // counts from there, or the next jump would stop at the same heading again.
    page.loadPage(headingsPage + "<style>#content h1, #content h2, #content h3 { scroll-margin-top: 20px; }</style>");
    const double stops[] = {980, 1980, 2980};
    for (double stop : stops) {
        page.pressKey("period");
        page.waitFor("window.scrollY === " + std::to_string(stop));
    }
    for (double stop : {1980.0, 980.0, 0.0}) {
        page.pressKey("comma");
        page.waitFor("window.scrollY === " + std::to_string(stop));
    }
}

TEST_F(PageScriptTest, HeadingKeysOnAPageWithoutHeadingsDoNothingButAreTaken) {
    page.loadPage(plainTallPage);
    for (const char* key : {"comma", "period", "less", "greater"}) {
        SCOPED_TRACE(key);
        scrollInstantly(1000);
        EXPECT_TRUE(page.pressKey(key).defaultPrevented);
        EXPECT_EQ(page.waitForScrollToSettle(), 1000);
    }
}

TEST_F(PageScriptTest, ScrollPositionIsReported200MillisecondsAfterTheLastScrollOfABurst) {
    page.loadPage(plainTallPage);
    page.installPageClock();
    page.evaluate("window.__scrolls = 0; window.addEventListener('scroll', function () { __scrolls++; })");

    page.evaluate("window.scrollTo(0, 100)");
    page.waitFor("window.__scrolls === 1");
    page.advancePageClock(150ms);
    page.evaluate("window.scrollTo(0, 2720)");
    page.waitFor("window.__scrolls === 2");
    page.advancePageClock(199ms);
    page.flushMessages();
    EXPECT_TRUE(page.messagesOn("scrollPosition").empty());

    page.advancePageClock(1ms);
    page.waitForMessages("scrollPosition", 1);
    page.advancePageClock(1000ms);
    page.flushMessages();
    EXPECT_EQ(page.messagesOn("scrollPosition"), std::vector<std::string>{"0.5"});
}

TEST_F(PageScriptTest, ShortPageReportsZeroAndIgnoresRestore) {
    page.loadPage("<p>Short.</p>");
    page.installPageClock();
    page.evaluate("window.dispatchEvent(new Event('scroll'))");
    page.advancePageClock(200ms);
    page.waitForMessages("scrollPosition", 1);
    EXPECT_EQ(page.messagesOn("scrollPosition"), std::vector<std::string>{"0"});
    EXPECT_EQ(page.evaluateNumber("restoreScroll(0.5); window.scrollY"), 0);
}

TEST_F(PageScriptTest, RestoreScrollJumpsAtOnce) {
    page.loadPage(plainTallPage);
    EXPECT_EQ(page.evaluateNumber("restoreScroll(0.25); window.scrollY"), 1360);
    EXPECT_EQ(page.evaluateNumber("restoreScroll(1); window.scrollY"), 5440);
    EXPECT_EQ(page.evaluateNumber("restoreScroll(0); window.scrollY"), 0);
    // Scrolling smoothly by style does not turn the restore into an animation.
    page.evaluate("document.documentElement.style.scrollBehavior = 'smooth'");
    EXPECT_EQ(page.evaluateNumber("restoreScroll(0.5); window.scrollY"), 2720);
}

// Links never navigate the page: the host hears of each as the document wrote it, for the other
// pane with Ctrl or the middle button; a link to a place in the page scrolls there itself, and
// the host hears of it only when the place is missing. Hovering a link names it to the host.
TEST_F(PageScriptTest, ClicksOnLinksPostTheAddressAsWritten) {
    page.loadPage(std::string(pinnedLayout) +
                  "<p><a id=\"web\" href=\"https://example.com/page?q=1\">web</a></p>"
                  "<p><a id=\"relative\" href=\"notes/other%20file.md#usage\">relative</a></p>"
                  "<p><a id=\"root\" href=\"/docs/setup.md\">root</a></p>"
                  "<p><a id=\"mail\" href=\"mailto:someone@example.com\">mail</a></p>"
                  "<p><a href=\"https://example.com/picture\"><img id=\"picture\" width=\"40\" height=\"40\""
                  " src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"></a></p>"
                  "<p><a href=\"https://example.com/nested\"><em id=\"nested\">nested</em></a></p>"
                  "<p><a id=\"fragment\" href=\"#intro\">fragment</a></p>"
                  "<p><a id=\"nowhere\" href=\"#gone\">nowhere</a></p>"
                  "<p><a id=\"empty\">no address</a></p>"
                  "<p id=\"plain\">plain text</p>"
                  "<div style=\"height: 3000px\"></div>"
                  "<h2 id=\"intro\">Intro</h2><div style=\"height: 3000px\"></div>");
    struct Row {
        const char* selector;
        int button;
        const char* channel;  // where the address went, or null for nowhere
        const char* posted;
    };
    const Row rows[] = {
        {"#web", 1, "openURL", "\"https://example.com/page?q=1\""},
        {"#relative", 1, "openURL", "\"notes/other%20file.md#usage\""},
        {"#root", 1, "openURL", "\"/docs/setup.md\""},
        {"#mail", 1, "openURL", "\"mailto:someone@example.com\""},
        {"#picture", 1, "openURL", "\"https://example.com/picture\""},
        {"#nested", 1, "openURL", "\"https://example.com/nested\""},
        {"#relative", 2, "openURLAside", "\"notes/other%20file.md#usage\""},
        {"#fragment", 1, nullptr, nullptr},
        {"#nowhere", 1, "openURL", "\"#gone\""},
        {"#empty", 1, nullptr, nullptr},
        {"#plain", 1, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.selector) + " button " + std::to_string(row.button));
        page.evaluate("window.scrollTo(0, 0)");
        page.clearMessages();
        page.click(row.selector, row.button);
        page.flushMessages();
        EXPECT_EQ(page.messagesOn("paneActivated"), std::vector<std::string>{"true"});
        for (const char* channel : {"openURL", "openURLAside"}) {
            const bool posted = row.channel && std::string_view(channel) == row.channel;
            EXPECT_EQ(page.messagesOn(channel), posted ? std::vector<std::string>{row.posted} : std::vector<std::string>{})
                << channel;
        }
    }
    // The fragment link scrolled to its heading, and nothing navigated.
    page.click("#fragment");
    page.waitFor("Math.abs(document.getElementById('intro').getBoundingClientRect().top) < 30");
    EXPECT_TRUE(page.cancelledNavigations().empty());

    // The pointer on a link, then off it.
    page.evaluate("window.scrollTo(0, 0)");
    page.clearMessages();
    page.click("#root");
    page.click("#plain");
    page.flushMessages();
    const std::vector<std::string> hovers = page.messagesOn("linkHover");
    ASSERT_GE(hovers.size(), 2u);
    EXPECT_EQ(hovers.front(), "\"/docs/setup.md\"");
    EXPECT_EQ(hovers.back(), "\"\"");
}

TEST_F(PageScriptTest, EveryMouseButtonActivatesThePane) {
    page.loadPage("<p id=\"plain\">plain text</p><p><a id=\"web\" href=\"https://example.com/\">web</a></p>");
    for (int button : {1, 2, 3}) {
        SCOPED_TRACE(button);
        page.clearMessages();
        page.click("#plain", button);
        page.flushMessages();
        EXPECT_EQ(page.messagesOn("paneActivated"), std::vector<std::string>{"true"});
    }
    // Only the primary button's click follows links.
    page.clearMessages();
    page.click("#web", 3);
    page.flushMessages();
    EXPECT_TRUE(page.messagesOn("openURL").empty());
}

TEST_F(PageScriptTest, FindMarksCaseInsensitiveMatchesWithinTextNodes) {
    struct Row {
        const char* name;
        const char* fragment;
        const char* query;
        std::vector<std::string> marked;
    };
    const Row rows[] = {
        {"any case", "<p>ab Ab aB</p>", "AB", {"ab", "Ab", "aB"}},
        {"no overlap", "<p>aaaa</p>", "aa", {"aa", "aa"}},
        {"odd run", "<p>aaa</p>", "aa", {"aa"}},
        {"across blocks", "<h1>Note</h1><p>a note, <em>notes</em></p>", "note", {"Note", "note", "note"}},
        {"split by markup", "<p><b>b</b>o</p>", "bo", {}},
        {"absent", "<p>text</p>", "xyz", {}},
        {"inside code", "<pre><code>let note = 1;</code></pre>", "NOTE", {"note"}},
        {"markup characters", "<p>a &lt;b&gt; c</p>", "<b>", {"<b>"}},
        // Characters whose lower case is longer or shorter than they are.
        {"longer lower case before the match", "<p>xİy</p>", "y", {"y"}},
        {"longer lower case in the query", "<p>İstanbul, istanbul</p>", "İSTANBUL", {"İstanbul"}},
        {"dotted capital I holds an i", "<p>İi</p>", "i", {"İ", "i"}},
        {"dotted capital I twice", "<p>İİ and i</p>", "İ", {"İ", "İ"}},
        {"sharp s", "<p>Straße STRASSE ẞ</p>", "ß", {"ß", "ẞ"}},
        {"ligature", "<p>ﬁle file</p>", "fi", {"fi"}},
        {"ligature query", "<p>ﬁle file</p>", "ﬁ", {"ﬁ"}},
        {"final sigma", "<p>ΟΔΟΣ</p>", "οδοσ", {"ΟΔΟΣ"}},
        {"astral characters", "<p>a😀B 😀b</p>", "😀b", {"😀B", "😀b"}},
        {"astral character at the end", "<p>a😀 b</p>", "A😀", {"a😀"}},
        // A long run as the renderer cuts it: a match may cross a cut, or lie within a piece.
        {"across a cut of a long run",
         "<p><span class=\"long-word\">xxab<wbr>cdxx<wbr>abcd</span></p>",
         "abcd",
         {"abcd", "abcd"}},
        {"across two cuts", "<p><span class=\"long-word\">xa<wbr>b<wbr>cx</span></p>", "abc", {"abc"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        page.loadPage(row.fragment);
        page.callAsync("findInPage(query);", {{"query", row.query}});
        EXPECT_EQ(markTexts(), row.marked);
        EXPECT_EQ(page.evaluateNumber("Inkwarden.find.marks.length"), row.marked.size());
        EXPECT_EQ(page.evaluateNumber("Inkwarden.find.current"), row.marked.empty() ? -1 : 0);
    }
}

TEST_F(PageScriptTest, FindMarksCarryTheirClassAndStyleAndCycle) {
    page.loadPage("<p>one two one</p><p>one</p>");
    page.callAsync("findInPage(query);", {{"query", "one"}});
    json first =
        json::parse(page.evaluate("(function () { var m = document.querySelector('#content mark');"
                                  " return [m.className, m.getAttribute('style')]; })()"));
    EXPECT_EQ(first[0], "find-highlight find-current");
    EXPECT_EQ(first[1], "background: rgba(0, 96, 57, 0.35); color: inherit; border-radius: 2px; padding: 0px 1px;");

    const std::string current = "rgba(0, 96, 57, 0.35)";
    const std::string other = "rgba(0, 96, 57, 0.15)";
    EXPECT_EQ(markBackgrounds(), (std::vector<std::string>{current, other, other}));
    page.evaluate("findPrev()");  // from the first to the last
    EXPECT_EQ(markBackgrounds(), (std::vector<std::string>{other, other, current}));
    page.evaluate("findNext()");  // from the last to the first
    EXPECT_EQ(markBackgrounds(), (std::vector<std::string>{current, other, other}));
    page.evaluate("findNext()");
    EXPECT_EQ(markBackgrounds(), (std::vector<std::string>{other, current, other}));
    EXPECT_EQ(page.evaluateNumber("Inkwarden.find.current"), 1);
    // The style sheet tells the current match by its class, not by the tint written inline.
    EXPECT_EQ(markClasses(),
              (std::vector<std::string>{"find-highlight", "find-highlight find-current", "find-highlight"}));
    const std::string currentColour =
        page.evaluate("getComputedStyle(document.querySelectorAll('#content mark')[1]).backgroundColor");
    const std::string otherColour =
        page.evaluate("getComputedStyle(document.querySelectorAll('#content mark')[0]).backgroundColor");
    EXPECT_NE(currentColour, otherColour);
}

TEST_F(PageScriptTest, FindScrollsTheCurrentMatchToTheMiddle) {
    page.loadPage(std::string(pinnedLayout) + "<p>needle at the top</p><div style=\"height:3000px\"></div>"
                                              "<p id=\"far\" style=\"height:20px\">needle far down</p>"
                                              "<div style=\"height:3000px\"></div>");
    auto middleOfCurrent =
        "(function () { var r = Inkwarden.find.marks[Inkwarden.find.current].getBoundingClientRect();"
        " return Math.abs(r.top + r.height / 2 - window.innerHeight / 2) <= 1; })()";
    page.callAsync("findInPage(query);", {{"query", "needle"}});
    page.evaluate("findNext()");
    page.waitFor(middleOfCurrent);
    page.evaluate("findNext()");  // wraps to the first, which cannot come to the middle
    page.waitFor("window.scrollY === 0");
}

TEST_F(PageScriptTest, ClearingTheFindRestoresTheText) {
    const std::string fragment = "<p>one <b>two</b> one</p><p>İi one</p>";
    page.loadPage(fragment);
    const std::string original = page.evaluateString("document.getElementById('content').innerHTML");
    const std::string textNodes =
        "(function () { var w = document.createTreeWalker(document.getElementById('content'),"
        " NodeFilter.SHOW_TEXT), n = 0; while (w.nextNode()) n++; return n; })()";
    const double originalTextNodes = page.evaluateNumber(textNodes);

    page.callAsync("findInPage(query);", {{"query", "one"}});
    ASSERT_EQ(markTexts().size(), 3u);
    page.callAsync("findInPage(query);", {{"query", "i"}});  // a new find replaces the old marks
    EXPECT_EQ(markTexts(), (std::vector<std::string>{"İ", "i"}));

    page.callAsync("findInPage(query);", {{"query", ""}});
    EXPECT_TRUE(markTexts().empty());
    EXPECT_EQ(page.evaluateString("document.getElementById('content').innerHTML"), original);
    EXPECT_EQ(page.evaluateNumber(textNodes), originalTextNodes);
    EXPECT_EQ(page.evaluate("[Inkwarden.find.marks.length, Inkwarden.find.current, Inkwarden.find.lastCurrent]"),
              "[0,-1,-1]");
    EXPECT_EQ(page.evaluate("findNext(); findPrev(); Inkwarden.find.current"), "-1");
}

TEST_F(PageScriptTest, NewContentDropsTheMarksAndTheFindWaitsForANewQuery) {
    page.loadPage(plainTallPage + "<p>needle</p>");
    page.callAsync("findInPage(query);", {{"query", "needle"}});
    page.waitForScrollToSettle();
    ASSERT_EQ(markTexts().size(), 1u);

    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", plainTallPage + "<p>needle again</p>"}}).ok);
    EXPECT_TRUE(markTexts().empty());
    scrollInstantly(100);
    page.evaluate("findNext()");
    EXPECT_EQ(page.waitForScrollToSettle(), 100);

    page.callAsync("findInPage(query);", {{"query", "needle"}});
    EXPECT_EQ(markTexts(), std::vector<std::string>{"needle"});
}

TEST_F(PageScriptTest, SetThemeSetsOrRemovesTheRootAttribute) {
    page.loadPage("<p>text</p>", " data-theme=\"light\"");
    const char* attribute = "document.documentElement.getAttribute('data-theme')";
    EXPECT_EQ(page.evaluate(attribute), "\"light\"");
    struct Row {
        const char* call;
        const char* expected;
    };
    const Row rows[] = {
        {"setTheme('dark')", "\"dark\""},
        {"setTheme(null)", "null"},
        {"setTheme('light')", "\"light\""},
        {"setTheme('')", "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        page.evaluate(row.call);
        EXPECT_EQ(page.evaluate(attribute), row.expected);
    }
}

TEST_F(PageScriptTest, UpdateContentReplacesTheArticleAndItsHeadings) {
    page.loadPage(headingsPage, " data-theme=\"dark\"");
    scrollInstantly(500);
    const std::string replacement = std::string(pinnedLayout) +
                                    "<h2 id=\"fresh\" style=\"height:40px\">Fresh</h2><div style=\"height:1460px\"></div>"
                                    "<h4 id=\"deep\" style=\"height:40px\">Deep</h4><div style=\"height:3000px\"></div>"
                                    "<pre><code class=\"language-js\">const answer = 42;</code></pre>";
    ScriptCallResult result = page.callAsync("updateContent(html);", {{"html", replacement}});
    ASSERT_TRUE(result.ok) << result.error;

    EXPECT_EQ(page.evaluate("document.getElementById('one')"), "null");
    EXPECT_EQ(page.evaluate("[Inkwarden.headings.all.map(function (h) { return h.id; }),"
                            " Inkwarden.headings.main.map(function (h) { return h.id; })]"),
              R"([["fresh","deep"],["fresh"]])");
    EXPECT_EQ(page.evaluate("document.querySelector('#content pre code .hljs-keyword').textContent"), "\"const\"");
    EXPECT_EQ(scrollY(), 500);
    EXPECT_EQ(page.evaluate("document.documentElement.getAttribute('data-theme')"), "\"dark\"");

    page.pressKey("period");
    page.waitFor("window.scrollY === 1500");
    scrollInstantly(0);
    page.pressKey("greater");  // the h4 is not among the h1 and h2 headings
    EXPECT_EQ(page.waitForScrollToSettle(), 0);
}

TEST_F(PageScriptTest, CodeBlocksAreHighlightedOnLoad) {
    page.loadPage(
        "<pre><code class=\"language-js\">const a = 1;</code></pre>"
        "<pre><code class=\"language-no-such-language\">const b = 2;</code></pre>"
        "<pre><code>plain words</code></pre>");
    EXPECT_EQ(page.evaluate("Array.prototype.map.call(document.querySelectorAll('pre code'),"
                            " function (c) { return c.querySelector('.hljs-keyword') !== null; })"),
              "[true,false,false]");
    EXPECT_EQ(page.evaluate("typeof hljs"), "\"object\"");
}

// Many small code blocks with a paragraph between them, each holding one "const".
std::string manyCodeBlocks(int count) {
    std::string html;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        html += "<p>Block " + n + "</p><pre><code class=\"language-js\">const value" + n + " = compute(" + n
                + ");\nfunction twice" + n + "() { return value" + n + " * 2; }\n</code></pre>";
    }
    return html;
}

class DeferredHighlightingTest : public PageScriptTest {
protected:
    static constexpr int blockCount = 300;
    const std::string fragment = manyCodeBlocks(blockCount);
    std::string rightAfterUpdate;  // waiting and highlighted blocks as updateContent left them

    void SetUp() override {
        page.loadPage("");
        // Nothing at once and one block per slice, so that every block waits for a slice.
        page.evaluate("Inkwarden.highlighting.budgetMs = 0; Inkwarden.highlighting.sliceMs = 0");
        // highlightOrder records which blocks were highlighted, by their index in the page.
        ScriptCallResult result = page.callAsync(
            "window.highlightOrder = []; var highlightOne = Inkwarden.highlighting.highlight;"
            " Inkwarden.highlighting.highlight = function (block) {"
            "     highlightOrder.push(Array.prototype.indexOf.call(document.querySelectorAll('#content pre code'), "
            "block));"
            "     highlightOne(block);"
            " };"
            " updateContent(html); return [Inkwarden.highlighting.waiting.length,"
            " document.querySelectorAll('#content pre code[data-highlighted]').length];",
            {{"html", fragment}});
        ASSERT_TRUE(result.ok) << result.error;
        rightAfterUpdate = result.json;
    }

    // The fragment highlighted in one pass, away from the page, and readied as the page readies
    // new content (copy buttons).
    std::string highlightedInOnePass() {
        return page
            .callAsync(
                "var box = document.createElement('div'); box.innerHTML = html;"
                " box.querySelectorAll('pre code').forEach(function (b) { hljs.highlightElement(b); });"
                " Inkwarden.content.preparers.forEach(function (prepare) { prepare(box); });"
                " return box.innerHTML;",
                {{"html", fragment}})
            .json;
    }
};

TEST_F(DeferredHighlightingTest, EndsAsOnePassWouldLeaveThePage) {
    EXPECT_EQ(json::parse(rightAfterUpdate), json::array({blockCount, 0}));
    page.waitFor("Inkwarden.highlighting.waiting.length === 0");
    EXPECT_EQ(page.evaluate("document.getElementById('content').innerHTML"), highlightedInOnePass());
}

TEST_F(DeferredHighlightingTest, BlocksWhereThePageScrolledToGoFirst) {
    page.evaluate("restoreScroll(1)");
    page.waitFor("Inkwarden.highlighting.waiting.length === 0");
    // Slices in document order would have reached the last block last.
    EXPECT_LT(page.evaluateNumber("highlightOrder.indexOf(" + std::to_string(blockCount - 1) + ")"), blockCount / 2);
    EXPECT_EQ(page.evaluateNumber("highlightOrder.length"), blockCount);
    EXPECT_EQ(page.evaluate("document.getElementById('content').innerHTML"), highlightedInOnePass());
}

TEST_F(DeferredHighlightingTest, FindHighlightsTheBlocksItMarksFirstSoItsMarksStay) {
    page.callAsync("findInPage(query);", {{"query", "const"}});
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('#content pre code[data-highlighted]').length"),
              blockCount);
    EXPECT_EQ(page.evaluateNumber("Inkwarden.find.marks.length"), blockCount);
    page.waitForScrollToSettle();  // frames pass in which a stray slice would rewrite blocks
    EXPECT_EQ(page.evaluate("Inkwarden.find.marks.every(function (m) { return m.isConnected; })"), "true");
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('#content mark').length"), blockCount);
}

TEST_F(DeferredHighlightingTest, PrintingFinishesTheHighlightingFirst) {
    // Runs after the page's own listener, when the engine is about to lay the page out for print.
    page.evaluate(
        "window.addEventListener('beforeprint', function () {"
        " window.highlightedAtPrint ="
        " document.querySelectorAll('#content pre code[data-highlighted]').length; })");
    TemporaryDirectory directory;
    const GLibPtr<char> uri(g_filename_to_uri((directory / "page.pdf").c_str(), nullptr, nullptr));

    const GLibPtr<WebKitPrintOperation> operation(webkit_print_operation_new(page.webView()));
    const GLibPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    bool finished = false;
    g_signal_connect(operation.get(), "finished",
                     G_CALLBACK(+[](WebKitPrintOperation*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                     &finished);
    webkit_print_operation_print(operation.get());
    page.runUntil([&] { return finished; }, "the print to a file");
    EXPECT_EQ(page.evaluateNumber("window.highlightedAtPrint"), blockCount);
}

TEST_F(DeferredHighlightingTest, NewContentReplacesTheWaitingBlocks) {
    const std::string other = manyCodeBlocks(7);
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", other}}).ok);
    EXPECT_EQ(page.evaluateNumber("Inkwarden.highlighting.waiting.length"), 7);
    page.waitFor("Inkwarden.highlighting.waiting.length === 0");
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('#content pre code[data-highlighted]').length"), 7);
}

TEST(PageScriptWithoutHighlighterTest, CodeStaysPlainAndEverythingElseWorks) {
    WebViewFixture page(WebViewFixture::Options{.highlighter = false});
    page.loadPage("<h1>One</h1><pre><code class=\"language-js\">const a = 1;</code></pre>");
    EXPECT_EQ(page.evaluate("typeof hljs"), "\"undefined\"");
    EXPECT_EQ(page.evaluate("document.querySelector('pre code').innerHTML"), "\"const a = 1;\"");
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", "<h2>Two</h2><pre><code>x</code></pre>"}}).ok);
    EXPECT_EQ(page.evaluate("Inkwarden.headings.all.length"), "1");
}

// An image that cannot load shows its alt text as a plain box of the line, one without alt text
// shows nothing, and a table without cells draws nothing; the content's own markup stays as it was.
TEST_F(PageScriptTest, FailedImagesShowTheirAltTextAndEmptyTablesNothing) {
    constexpr const char* dot = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
    const std::string fragment = std::string("<p>A <img id=\"badge\" src=\"missing.png\" alt=\"build passing\"> and ") +
                                 "<img id=\"bare\" src=\"gone.png\" alt=\"\"> and <img id=\"dot\" src=\"" + dot +
                                 "\" alt=\"dot\">.</p><table id=\"empty\">\n</table>"
                                 "<table id=\"cells\"><tbody><tr><td>1</td></tr></tbody></table>";
    page.loadPage(fragment);
    const std::string markup = page.evaluate("document.getElementById('content').innerHTML");
    auto failed = [&](const std::string& id) {
        return "getComputedStyle(document.getElementById('" + id + "')).content === '\"\"'";
    };
    page.waitFor(failed("badge") + " && " + failed("bare"));

    EXPECT_EQ(page.evaluate("getComputedStyle(document.getElementById('dot')).content"), "\"normal\"");
    EXPECT_GT(page.evaluateNumber("document.getElementById('badge').getBoundingClientRect().width"), 50);
    EXPECT_EQ(page.evaluateNumber("document.getElementById('bare').getBoundingClientRect().width"), 0);
    EXPECT_EQ(page.evaluate("getComputedStyle(document.getElementById('empty')).display"), "\"none\"");
    EXPECT_NE(page.evaluate("getComputedStyle(document.getElementById('cells')).display"), "\"none\"");
    EXPECT_EQ(page.evaluate("document.getElementById('content').innerHTML"), markup);

    // New content with an address that failed shows the alt text at once; an image of that address
    // that loads after all takes the rule away.
    page.evaluate("window.errors = 0; document.addEventListener('error', function () { errors++; }, true)");
    ASSERT_TRUE(page.callAsync("updateContent(html);",
                               {{"html", "<p><img id=\"again\" src=\"missing.png\" alt=\"again\"></p>"}})
                    .ok);
    EXPECT_TRUE(page.evaluateBool(failed("again")));
    page.waitFor("errors === 1");
    page.evaluate("document.getElementById('again').dispatchEvent(new Event('load'))");
    EXPECT_EQ(page.evaluate("getComputedStyle(document.getElementById('again')).content"), "\"normal\"");
}

// Every code block, captioned or bare, and one that arrives with later content, gets a copy button
// that shows on hover and focus, copies the code's text exactly through the host and says so for a
// moment; Space and Return on it copy too, and do not page down.
TEST_F(PageScriptTest, CodeBlocksCopyTheirTextExactly) {
    const std::string captioned = "def hello():\n\tprint(\"<world> & all\")  \n";
    page.loadPage(std::string(pinnedLayout)
                  + "<figure class=\"code-block\"><figcaption class=\"code-caption\">hello.py</figcaption>"
                    "<pre><code class=\"language-python\">def hello():\n\tprint(&quot;&lt;world&gt; &amp; all&quot;)  \n"
                    "</code></pre></figure>"
                    "<pre><code>plain\n\n  indented</code></pre>"
                    "<pre id=\"forged\"><code>x</code><button class=\"code-copy\">forged</button></pre>"
                    "<div style=\"height:3000px\"></div>");
    page.installPageClock();
    // A button the document wrote itself copies nothing, and does not stand in for the page's own.
    page.clearMessages();
    page.click("#forged > button");
    page.flushMessages();
    EXPECT_TRUE(page.messagesOn("copyText").empty());
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('#forged > button').length"), 2);
    page.evaluate("document.getElementById('forged').remove()");

    const char* buttons = "document.querySelectorAll('pre > button.code-copy')";
    ASSERT_EQ(page.evaluateNumber(std::string(buttons) + ".length"), 2);
    EXPECT_EQ(page.evaluate(std::string("Array.prototype.map.call(") + buttons
                            + ", function (b) { return [b.getAttribute('aria-label'), b.textContent,"
                              " getComputedStyle(b).opacity]; })"),
              R"([["Copy code","","0"],["Copy code","","0"]])");
    // The button adds no text: the code's text, and so find and copy, stay as they were.
    EXPECT_EQ(page.evaluateString("document.querySelector('figure pre').textContent"), captioned);

    page.clearMessages();
    page.click("figure button.code-copy");
    page.flushMessages();
    EXPECT_EQ(page.messagesOn("copyText"), std::vector<std::string>{json(captioned).dump()});
    const char* first = "document.querySelector('figure button.code-copy')";
    EXPECT_EQ(page.evaluate(std::string("[") + first + ".getAttribute('aria-label'), getComputedStyle(" + first
                            + ", '::after').content, getComputedStyle(" + first + ").opacity]"),
              R"(["Copied","\"Copied\"","1"])");
    page.advancePageClock(1499ms);
    EXPECT_EQ(page.evaluateString(std::string(first) + ".getAttribute('aria-label')"), "Copied");
    page.advancePageClock(1ms);
    EXPECT_EQ(page.evaluateString(std::string(first) + ".getAttribute('aria-label')"), "Copy code");

    // From the keyboard: the focused button shows and takes Space and Return itself.
    const char* bare = "document.querySelectorAll('pre > button.code-copy')[1]";
    for (const char* key : {"space", "Return"}) {
        SCOPED_TRACE(key);
        page.clearMessages();
        page.evaluate(std::string(bare) + ".focus()");
        EXPECT_EQ(page.evaluate(std::string("getComputedStyle(") + bare + ").opacity"), "\"1\"");
        page.pressKey(key);
        page.waitForMessages("copyText", 1);
        EXPECT_EQ(page.messagesOn("copyText"), std::vector<std::string>{"\"plain\\n\\n  indented\""});
        EXPECT_EQ(page.waitForScrollToSettle(), 0);
    }

    // Content replaced or appended later has its buttons too.
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", "<pre><code>new</code></pre>"}}).ok);
    EXPECT_EQ(page.evaluateNumber(std::string(buttons) + ".length"), 1);
    ASSERT_TRUE(page.callAsync("appendContent(html, cuts); finishContent();",
                               {{"html", "<p>more</p><pre><code>appended</code></pre>"}, {"cuts", "11"}})
                    .ok);
    EXPECT_EQ(page.evaluateNumber(std::string(buttons) + ".length"), 2);
}

// The notes of a footnote section as the renderer writes them: a reference made twice, another
// once, and a note whose text spells out markup.
const std::string footnotesPage =
    "<p id=\"plain\">Text<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a></sup>"
    " again<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1-2\" data-footnote-ref>1</a></sup>"
    " and<sup class=\"footnote-ref\"><a href=\"#fn-%3Cb%3E\" id=\"fnref-%3Cb%3E\" data-footnote-ref>2</a></sup></p>"
    "<section class=\"footnotes\" data-footnotes>\n<ol>\n"
    "<li id=\"fn-1\">\n<p>The <strong>first</strong> note. <a href=\"#fnref-1\" class=\"footnote-backref\""
    " data-footnote-backref data-footnote-backref-idx=\"1\" aria-label=\"Back to reference 1\">↩</a>"
    " <a href=\"#fnref-1-2\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"1-2\""
    " aria-label=\"Back to reference 1-2\">↩<sup class=\"footnote-ref\">2</sup></a></p>\n</li>\n"
    "<li id=\"fn-&lt;b&gt;\">\n<p>&lt;img src=x onerror=\"window.ran = 1\"&gt; <a href=\"#fnref-%3Cb%3E\""
    " class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"2\""
    " aria-label=\"Back to reference 2\">↩</a></p>\n</li>\n</ol>\n</section>\n";

// What the popover shows: its text, trimmed, with whether it holds an image, an id or a
// back-reference, and the id of the reference it describes; null without a popover.
constexpr const char* popoverState =
    "(function () { var p = document.querySelector('.footnote-popover');"
    " if (!p) return null;"
    " var described = document.querySelector('[aria-describedby=\"' + p.id + '\"]');"
    " return [p.textContent.trim(), p.getAttribute('role'), p.querySelector('strong') !== null,"
    " p.querySelector('img, [id], .footnote-backref') !== null, described ? described.id : null]; })()";

TEST_F(PageScriptTest, FootnoteReferencesShowTheirNoteInAPopover) {
    page.loadPage(footnotesPage);
    page.installPageClock();
    const auto hover = [&](const std::string& selector) {
        page.evaluate("document.querySelector('" + selector
                      + "').dispatchEvent(new MouseEvent('mouseover', { bubbles: true }))");
    };
    hover("#fnref-1-2");
    EXPECT_EQ(page.evaluate(popoverState), R"(["The first note.","tooltip",true,false,"fnref-1-2"])");
    // Moving on into the popover keeps it; leaving for the text takes it away after a moment.
    hover("#plain");
    hover(".footnote-popover strong");
    page.advancePageClock(1000ms);
    EXPECT_NE(page.evaluate(popoverState), "null");
    hover("#plain");
    page.advancePageClock(149ms);
    EXPECT_NE(page.evaluate(popoverState), "null");
    page.advancePageClock(1ms);
    EXPECT_EQ(page.evaluate(popoverState), "null");

    // The keyboard: focus shows the note, here one whose text spells out markup, as text; Escape
    // takes it away.
    page.evaluate("document.getElementById('fnref-%3Cb%3E').focus()");
    EXPECT_EQ(page.evaluate(popoverState),
              R"(["<img src=x onerror=\"window.ran = 1\">","tooltip",false,false,"fnref-%3Cb%3E"])");
    page.pressKey("Escape");
    EXPECT_EQ(page.evaluate(popoverState), "null");
    EXPECT_EQ(page.evaluate("typeof window.ran"), "\"undefined\"");
    // Only the page's own ids: the notes were copied without theirs.
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('[id=\"fn-1\"]').length"), 1);
}

// A long document's notes may still wait to be appended when a reference is hovered (before the
// first slice shows the document's end): the note comes from the waiting part, which is then
// appended from what was parsed.
TEST_F(PageScriptTest, AFootnoteStillWaitingToBeAppendedShowsAllTheSame) {
    page.loadPage(
        "<p id=\"early\">Early<sup class=\"footnote-ref\"><a href=\"#fn-late\" id=\"fnref-late\""
        " data-footnote-ref>1</a></sup></p>");
    const std::string html =
        "<p>middle</p>"
        "<section class=\"footnotes\" data-footnotes><ol><li id=\"fn-late\"><p>A late note.</p>"
        "</li></ol></section>";
    const std::string cuts = std::to_string(html.find("<section"));
    ASSERT_TRUE(page.callAsync("Inkwarden.content.scheduleSlice = function () {}; appendContent(html, cuts);"
                               " document.getElementById('fnref-late').dispatchEvent("
                               "new MouseEvent('mouseover', { bubbles: true }));"
                               " return Inkwarden.content.pending !== null;",
                               {{"html", html}, {"cuts", cuts}})
                    .json
                == "true");
    EXPECT_EQ(page.evaluate(popoverState), R"(["A late note.","tooltip",false,false,"fnref-late"])");
    page.evaluate("finishContent()");
    EXPECT_EQ(page.evaluateNumber("document.querySelectorAll('#content [id=\"fn-late\"]').length"), 1);
}

// A picture with a variant for the dark appearance shows the variant of the page's theme, forced
// or followed; a source whose query asks more than the colour scheme is left to the engine.
TEST_F(PageScriptTest, PicturesFollowTheForcedTheme) {
    // Addresses without spaces: a space ends a candidate's address in srcset.
    const std::string light =
        "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='10'%20height='10'/%3E";
    const std::string dark =
        "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='20'%20height='10'/%3E";
    const std::string picture = "<picture><source id=\"dark\" media=\"(prefers-color-scheme: dark)\" srcset=\"" + dark
                                + "\"><source id=\"light\" media=\" ( PREFERS-COLOR-SCHEME:light )\" srcset=\""
                                + light + "\"><img id=\"img\" src=\"" + light + "\" alt=\"logo\"></picture>"
                                + "<picture><source id=\"mixed\" media=\"(prefers-color-scheme: dark) and"
                                  " (min-width: 1px)\" srcset=\""
                                + dark + "\"><img src=\"" + light + "\" alt=\"\"></picture>";
    page.loadPage(picture, " data-theme=\"dark\"");
    const char* media =
        "['dark', 'light', 'mixed'].map(function (id) {"
        " return document.getElementById(id).getAttribute('media'); })";
    EXPECT_EQ(page.evaluate(media), R"js(["all","not all","(prefers-color-scheme: dark) and (min-width: 1px)"])js");
    page.waitFor("document.getElementById('img').currentSrc === " + json(dark).dump());

    page.evaluate("setTheme('light')");
    EXPECT_EQ(page.evaluate(media), R"js(["not all","all","(prefers-color-scheme: dark) and (min-width: 1px)"])js");
    page.waitFor("document.getElementById('img').currentSrc === " + json(light).dump());

    // Following the desktop again, each source has its own query back.
    page.evaluate("setTheme(null)");
    EXPECT_EQ(page.evaluate(media), R"js(["(prefers-color-scheme: dark)"," ( PREFERS-COLOR-SCHEME:light )",)js"
                                    R"js("(prefers-color-scheme: dark) and (min-width: 1px)"])js");

    // New content takes the forced theme at once.
    page.evaluate("setTheme('dark')");
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", picture}}).ok);
    EXPECT_EQ(page.evaluate(media), R"js(["all","not all","(prefers-color-scheme: dark) and (min-width: 1px)"])js");
}

// A focused <summary> opens and closes its <details> with Space and Return; the reading keys
// leave them to it.
TEST_F(PageScriptTest, SummariesOpenAndCloseWithTheKeyboard) {
    page.loadPage(std::string(pinnedLayout)
                  + "<details id=\"more\"><summary id=\"summary\">More</summary><p>Hidden.</p></details>"
                    "<div style=\"height:6000px\"></div>");
    page.evaluate("document.getElementById('summary').focus()");
    ASSERT_EQ(page.evaluateString("document.activeElement.id"), "summary");
    struct Row {
        const char* key;
        bool open;
    };
    for (const Row& row : {Row{"space", true}, Row{"space", false}, Row{"Return", true}, Row{"Return", false}}) {
        SCOPED_TRACE(row.key);
        PageEvent event = page.pressKey(row.key);
        EXPECT_FALSE(event.defaultPrevented);
        page.waitFor(std::string("document.getElementById('more').open === ") + (row.open ? "true" : "false"));
        EXPECT_EQ(page.waitForScrollToSettle(), 0);
    }
    // The other reading keys still read.
    EXPECT_TRUE(page.pressKey("j").defaultPrevented);
    page.waitFor("window.scrollY === 60");
}

TEST_F(PageScriptTest, DocumentMarkupRunsNoScript) {
    const std::string hostile =
        "<script>window.ran = 'script';</script>"
        "<img src=\"data:,\" onerror=\"window.ran = 'handler'\">"
        "<a id=\"js\" href=\"javascript:window.ran = 'link'\">link</a>";
    page.loadPage(hostile);
    ASSERT_TRUE(page.callAsync("updateContent(html);", {{"html", hostile}}).ok);
    page.click("#js");
    page.flushMessages();
    EXPECT_EQ(page.evaluate("typeof window.ran"), "\"undefined\"");
    // The address goes to the host, which opens only web and mail addresses.
    EXPECT_EQ(page.messagesOn("openURL"), std::vector<std::string>{"\"javascript:window.ran = 'link'\""});
}

}  // namespace
}  // namespace inkwarden::test
