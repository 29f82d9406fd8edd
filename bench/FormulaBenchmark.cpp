// Formulas and diagrams in the pane's web view (MarkdownWebViewWidget), on a (virtual) display:
//   - 200 formulas (inline and display): from the page's first contentful paint to the formulas
//     within a screen of the view typeset (they go first), to the last formula typeset, and the
//     longest time between two frames meanwhile (scrolling waits at most that long), and while the
//     page is scrolled down a step a frame once all is drawn;
//   - a flowchart of 50 nodes: from first paint to the diagram drawn, and the longest frame gaps;
//   - the same plain document (no formula, no diagram) to first paint, against itself with one
//     formula, which is what loading KaTeX costs the pages that hold formulas; a page without
//     formulas or diagrams loads neither library (FormulasAndDiagramsTest);
//   - the host's added work on every page: finding out which library a 10 MB fragment needs,
//     against copying that fragment once.
// Each page figure is the median of seven loads, each in a new view, after one untimed load that
// starts WebKit's processes.
//
//   scripts/bench formula   (runs it on a virtual display with a session bus)

#include "InkwardenApp/Model/Page/PageLibraries.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenApp/Views/Page/MarkdownWebViewWidget.h"
#include "InkwardenCore/MarkdownRenderer.h"

#include "support/MainLoop.h"

#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace inkwarden;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NoWorkspace final : public Workspace {
public:
    void openURL(const std::string&) override {}
    void revealFile(const std::filesystem::path&) override {}
};

class NoClipboard final : public Clipboard {
public:
    void setText(const std::string&) override {}
};

// Runs from the page's start: the longest time between two animation frames since the first one.
constexpr const char* frameWatch = R"js(
window.__longestFrameGap = 0;
(function () {
    var last = null;
    function frame(now) {
        if (last !== null) window.__longestFrameGap = Math.max(window.__longestFrameGap, now - last);
        last = now;
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
)js";

// Answers once the page has typeset and drawn everything: [first contentful paint, the last formula
// typeset or diagram drawn (or first paint when there was none), the longest frame gap], in ms.
constexpr const char* settledFigures = R"js(
if (typeof window.__longestFrameGap !== 'number' || typeof Inkwarden !== 'object') throw new Error('not yet');
var paint = performance.getEntriesByName('first-contentful-paint')[0];
var hasMath = document.querySelector('.math-inline, .math-display') !== null;
var hasDiagrams = document.querySelector('pre.mermaid-diagram') !== null;
var settled = function () {
    return paint !== undefined
        && (!hasMath || (Inkwarden.math.typesetter !== null && !Inkwarden.math.scheduled
                         && Inkwarden.math.waiting.length === 0))
        && (!hasDiagrams || (Inkwarden.diagrams.renderer !== null && !Inkwarden.diagrams.drawing
                             && Inkwarden.diagrams.waiting.length === 0));
};
while (!settled()) {
    await new Promise(function (r) { setTimeout(r, 5); });
    paint = performance.getEntriesByName('first-contentful-paint')[0];
}
var done = Math.max(Inkwarden.math.finishedAt || 0, Inkwarden.diagrams.finishedAt || 0, paint.startTime);
var gapWhileDrawing = window.__longestFrameGap;
// Then the reader scrolls down the page, a step a frame.
window.__longestFrameGap = 0;
for (var step = 0; step < 40; step++) {
    window.scrollBy(0, 40);
    await new Promise(function (r) { requestAnimationFrame(r); });
}
var gapWhileScrolling = window.__longestFrameGap;
var inView = hasMath && Inkwarden.math.nearDoneAt !== null ? Inkwarden.math.nearDoneAt : done;
return [paint.startTime, done, gapWhileDrawing, inView, gapWhileScrolling];
)js";

struct PageFigures {
    double firstPaint = 0;
    double afterPaint = 0;  // last formula or diagram finished, after first paint
    double longestFrameGap = 0;
    double inView = 0;  // the formulas within a screen of the view typeset, after first paint
    double scrollingGap = 0;  // the longest frame gap while scrolling the page once it is drawn
};

PageFigures open(Gtk::Window& window, const std::string& markdown) {
    VirtualScheduler scheduler;
    NoWorkspace workspace;
    NoClipboard clipboard;
    auto widget = std::make_unique<MarkdownWebViewWidget>(SharedText(MarkdownRenderer::render(markdown)), std::nullopt,
                                                          AppearanceMode::light, workspace, clipboard, scheduler);
    WebKitUserScript* watch = webkit_user_script_new(frameWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // The widget has started its load already; the watch joins the next one, so the page is loaded
    // again with it in place.
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(widget->webView()), watch);
    webkit_user_script_unref(watch);
    window.set_child(*widget);
    webkit_web_view_reload(widget->webView());
    PageFigures figures;
    bool answered = false;
    struct Answer {
        PageFigures* figures;
        bool* answered;
    } answer{&figures, &answered};
    const auto deadline = Clock::now() + 60s;
    // Asked again until the page that answers is the reloaded one, whose frames were watched.
    while (!answered && Clock::now() < deadline) {
        bool replied = false;
        struct Call {
            Answer* answer;
            bool* replied;
        } call{&answer, &replied};
        webkit_web_view_call_async_javascript_function(
            widget->webView(), settledFigures, -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* c = static_cast<Call*>(data);
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
                *c->replied = true;
                if (error) {
                    g_error_free(error);
                    return;
                }
                auto at = [value](unsigned i) {
                    JSCValue* item = jsc_value_object_get_property_at_index(value, i);
                    const double number = jsc_value_to_double(item);
                    g_object_unref(item);
                    return number;
                };
                c->answer->figures->firstPaint = at(0);
                c->answer->figures->afterPaint = at(1) - at(0);
                c->answer->figures->longestFrameGap = at(2);
                c->answer->figures->inView = at(3) - at(0);
                c->answer->figures->scrollingGap = at(4);
                *c->answer->answered = true;
                g_object_unref(value);
            },
            &call);
        test::iterateMainLoopUntil([&] { return replied; }, 60s);
        if (!answered) test::iterateMainLoopFor(20ms);
    }
    window.unset_child();
    if (!answered) {
        std::cerr << "formula-bench: the page never settled\n";
        std::exit(1);
    }
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double firstPaint, afterPaint, longestFrameGap, inView, scrollingGap;
};

Summary measure(Gtk::Window& window, const std::string& markdown, int rounds = 7) {
    std::vector<double> paints, afters, gaps, inViews, scrollingGaps;
    for (int i = 0; i < rounds; ++i) {
        const PageFigures figures = open(window, markdown);
        paints.push_back(figures.firstPaint);
        afters.push_back(figures.afterPaint);
        gaps.push_back(figures.longestFrameGap);
        inViews.push_back(figures.inView);
        scrollingGaps.push_back(figures.scrollingGap);
    }
    return {median(paints), median(afters), median(gaps), median(inViews), median(scrollingGaps)};
}

std::string plainDocument() {
    std::string markdown = "# A plain document\n\n";
    for (int i = 0; i < 60; ++i) {
        markdown += "## Section " + std::to_string(i) +
                    "\n\nA paragraph of ordinary prose that costs $5 or $10 to read, with `code` and *emphasis* "
                    "and a [link](https://example.com), long enough to wrap over two or three lines.\n\n";
    }
    return markdown;
}

std::string twoHundredFormulas() {
    std::string markdown = "# Formulas\n\n";
    for (int i = 0; i < 100; ++i) {
        markdown += "Term " + std::to_string(i) + " is $\\frac{x_" + std::to_string(i)
                    + "^2 + \\alpha}{\\sqrt{1 + \\beta^2}}$ and\n\n$$\\sum_{k=1}^{" + std::to_string(i + 2)
                    + "} \\binom{n}{k} \\int_0^1 t^k (1-t)^{n-k}\\,dt$$\n\n";
    }
    return markdown;
}

std::string fiftyNodeFlowchart() {
    std::string markdown = "# A diagram\n\n```mermaid\nflowchart TD\n";
    for (int i = 1; i < 50; ++i) {
        markdown += "  N" + std::to_string((i - 1) / 2) + "[Step " + std::to_string((i - 1) / 2) + "] --> N"
                    + std::to_string(i) + "[Step " + std::to_string(i) + "]\n";
    }
    return markdown + "```\n";
}

void print(const char* name, const Summary& s) {
    std::printf("  %s\n    first paint %6.1f ms, then in view %6.1f ms and done %6.1f ms later;"
                " longest frame gap %6.1f ms meanwhile, %6.1f ms scrolling it after\n",
                name, s.firstPaint, s.inView, s.afterPaint, s.longestFrameGap, s.scrollingGap);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init();
    Gtk::init_gtkmm_internals();
    (void)argc;
    (void)argv;
    Gtk::Window window;
    window.set_default_size(1000, 800);
    window.present();

    open(window, "warm up $x$\n\n```mermaid\nflowchart LR\n  A --> B\n```\n");
    const std::string plain = plainDocument();
    std::printf("formulas and diagrams in the pane's web view (medians of 7 loads):\n");
    const Summary plainPage = measure(window, plain);
    print("plain document, no library", plainPage);
    const Summary oneFormula = measure(window, plain + "\nOne formula: $e^{i\\pi} + 1 = 0$.\n");
    print("the same with one formula (KaTeX loaded)", oneFormula);
    const Summary formulas = measure(window, twoHundredFormulas());
    print("200 formulas", formulas);
    const Summary diagram = measure(window, fiftyNodeFlowchart());
    print("flowchart of 50 nodes", diagram);
    std::printf("  first paint with KaTeX / without: %.2f\n", oneFormula.firstPaint / plainPage.firstPaint);

    // The host's scan of every fragment it sends, against one copy of it.
    std::string fragment = MarkdownRenderer::render(plain);
    while (fragment.size() < 10'000'000) fragment += fragment;
    constexpr int scans = 20;
    bool any = false;
    auto start = Clock::now();
    for (int i = 0; i < scans; ++i) any = any || librariesIn(fragment).any();
    const double scanMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / scans;
    start = Clock::now();
    std::size_t copied = 0;
    for (int i = 0; i < scans; ++i) copied += std::string(fragment).size();
    const double copyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / scans;
    std::printf("  libraries for a %.1f MB fragment: %.2f ms, a copy of it %.2f ms, ratio %.2f%s\n",
                static_cast<double>(fragment.size()) / 1e6, scanMs, copyMs, scanMs / copyMs,
                any || copied == 0 ? " (found one!)" : "");
    return 0;
}
