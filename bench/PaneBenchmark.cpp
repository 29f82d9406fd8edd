// The document pane in the real engine, measured in one process on a (virtual) display:
//   - open to content painted: from creating a pane for a 20 KB corpus README (eslint's) to the
//     frame that shows its last paragraph, against a bare WebKitGTK view that loads the already
//     rendered fragment in a minimal page, and in the pane's own page (style sheet and fonts
//     inlined). They take turns, each with a new view, after one untimed round that starts
//     WebKit's processes; the ratios of the medians are printed;
//   - open for a 10 MB document (all.md repeated), three times each: to its first content drawn, to
//     its last paragraph drawn (the end, there to scroll to) and to the whole laid out; and to the
//     answer of a find over the whole document asked as soon as the first content is drawn;
//   - a save of the 10 MB document 1.5 s after its first content, while the page still appends
//     it: from the end of the write to the frame that shows the new last paragraph;
//   - a 10 MB document appended to every second for 30 s, as a program writing it does: from the
//     end of each write to the frame that shows its new last paragraph or a later one;
//   - link to painted: from a click on a link in a pane's page to the frame that shows the linked
//     document (the README of another project in the same folder), against opening a new pane on
//     that document, taking turns;
//   - the outline on a save of a document with 5,000 headings, one of them renamed: working out
//     the headings, bringing the outline panel to them and marking the one in view, against the
//     16 ms of a frame; and the interface thread's processor time until the next frame is drawn;
//   - save to repaint: from the end of a write of the file to the frame that shows the new text,
//     for the README (20 saves) and a 10 MB document (5 saves), against the 0.1 s debounce; and the
//     README once more with renders in this process instead of a helper process, which shows what
//     isolating the renders costs.
//
// "Painted" is seen the same way in both views: a probe evaluated into every page as it commits
// watches the article and, once its last paragraph changes, posts that paragraph's text after two
// animation frames, that is after a frame with it has been drawn.
//
//   scripts/bench pane        (runs it on a virtual display with a session bus)

#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Model/Page/PageTemplate.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Views/Window/DocumentPane.h"
#include "InkwardenApp/Views/Window/InterfaceStyle.h"
#include "InkwardenApp/Views/Window/OutlinePanel.h"
#include "InkwardenCore/MarkdownRenderer.h"

#include "PaintProbe.h"
#include "support/Corpus.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace inkwarden;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "pane-bench: " << message << "\n";
    std::exit(1);
}

class NoWorkspace final : public Workspace {
public:
    void openURL(const std::string&) override {}
    void revealFile(const fs::path&) override {}
};

class NoClipboard final : public Clipboard {
public:
    void setText(const std::string&) override {}
};

struct Environment {
    test::TemporaryDirectory directory;
    Gtk::Window* window = nullptr;
    NoWorkspace workspace;
    NoClipboard clipboard;
};

Environment& environment() {
    static Environment* instance = [] {
        g_setenv("GTK_A11Y", "none", TRUE);
        if (!gtk_init_check()) fail("no display: run under xvfb-run");
        Gtk::init_gtkmm_internals();
        installInterfaceStyle();
        auto* made = new Environment;
        made->window = new Gtk::Window;
        made->window->set_default_size(1000, 700);
        made->window->present();
        test::iterateMainLoopUntil([made] { return made->window->get_mapped(); }, 10s);
        return made;
    }();
    return *instance;
}

void writeDocument(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + path.string());
}

// A document ending in a paragraph that reads marker, which the probe then reports.
std::string withMarker(const std::string& text, const std::string& marker) { return text + "\n\n" + marker + "\n"; }

const std::string& readme() {
    static const std::string text = inkwarden::test::corpusFileOrExit("docs/eslint/README.md");
    return text;
}

// all.md repeated and cut at a line end, so that it stays within the pane's 10 000 000 bytes
// together with the marker paragraph.
const std::string& tenMegabytes() {
    static const std::string text = [] {
        const std::string corpus = inkwarden::test::corpusFileOrExit("all.md");
        std::string repeated;
        while (repeated.size() < 10'000'000) repeated += corpus;
        repeated.resize(repeated.rfind('\n', 9'999'900) + 1);
        return repeated;
    }();
    return text;
}

// The instants of one open, in milliseconds from the pane's creation.
struct Open {
    double firstContent = 0;  // the first content drawn
    double painted = 0;       // the last paragraph drawn
    double complete = 0;      // the whole document laid out, nothing left to append
};

// Evaluates script in view and waits for its result, as a number.
double evaluateAndWait(WebKitWebView* view, const char* script) {
    std::optional<double> answer;
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GLibPtr<GError> error;
            const GLibPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            if (error) fail(std::string("page script failed: ") + error->message);
            *static_cast<std::optional<double>*>(data) = jsc_value_to_double(value.get());
        },
        &answer);
    if (!test::iterateMainLoopUntil([&] { return answer.has_value(); }, 300s)) fail("the page never answered");
    return *answer;
}

// One timed open of a pane for path, which must end in a paragraph reading marker. With
// findMarker, the pane's find bar asks for the marker as soon as the first content is drawn, as
// a reader looking for something at once would, and painted is the instant the page holds its
// match: the find has covered the whole document.
Open openPane(const fs::path& path, const std::string& marker, bool findMarker = false) {
    Environment& env = environment();
    DocumentRenderService service(Scheduler::main());  // a cold cache, as for a document opened anew
    const auto start = Clock::now();
    auto pane =
        std::make_unique<DocumentPane>(path, AppearanceMode::automatic,
                                       DocumentPane::Services{service, env.workspace, env.clipboard, Scheduler::main(),
                                                              [](std::string_view, double, std::string_view) {}});
    bench::PaintProbe probe(pane->webView().webView());
    env.window->set_child(*pane);
    const auto first = probe.waitForFirst();
    Clock::time_point painted;
    if (findMarker) {
        pane->model().setShowFindBar(true);
        pane->model().setFindQuery(marker);
        WebKitWebView* view = pane->webView().webView();
        const auto deadline = Clock::now() + 300s;
        while (evaluateAndWait(view, "Inkwarden.find.marks.length") < 1) {
            if (Clock::now() > deadline) fail("the find never reached the end of the document");
            test::iterateMainLoopFor(20ms);
        }
        painted = Clock::now();
    } else {
        painted = probe.waitFor(marker, 300s);
    }
    WebKitWebView* view = pane->webView().webView();
    while (evaluateAndWait(view, "Inkwarden.content.pending === null ? 1 : 0") < 1) test::iterateMainLoopFor(20ms);
    const auto complete = Clock::now();
    env.window->unset_child();
    pane.reset();
    test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
    auto ms = [&](Clock::time_point at) { return std::chrono::duration<double, std::milli>(at - start).count(); };
    return {ms(first), ms(painted), ms(complete)};
}

// One timed load of page into a new web view without scripts of its own.
double openBareView(const std::string& page, const fs::path& folder, const std::string& marker) {
    Environment& env = environment();
    const auto start = Clock::now();
    GtkWidget* view = webkit_web_view_new();
    {
        bench::PaintProbe probe(WEBKIT_WEB_VIEW(view));
        gtk_window_set_child(GTK_WINDOW(env.window->gobj()), view);
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), (fileURLString(folder) + "/").c_str());
        const auto painted = probe.waitFor(marker);
        gtk_window_set_child(GTK_WINDOW(env.window->gobj()), nullptr);
        test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
        return std::chrono::duration<double, std::milli>(painted - start).count();
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::map<std::string, std::vector<double>>& samples() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

void BM_OpenToPainted(benchmark::State& state) {
    Environment& env = environment();
    const fs::path path = env.directory / "readme" / "README.md";
    fs::create_directories(path.parent_path());
    const std::string marker = "End of the benchmark README";
    const std::string text = withMarker(readme(), marker);
    writeDocument(path, text);
    const std::string fragment = MarkdownRenderer::renderDocument(text).html;
    // The baseline of the goal, and the pane's own page (style sheet and fonts inlined) in a bare
    // view, which shows what the pane adds to the page it loads.
    const std::string minimalPage =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body><article id=\"content\">" + fragment
        + "</article></body></html>";
    const std::string fullPage = buildPageHTML(fragment, themeAttribute(std::nullopt));
    const fs::path folder = path.parent_path();

    // Starts WebKit's processes and fills the caches that every later open finds.
    openPane(path, marker);
    openBareView(minimalPage, folder, marker);
    openBareView(fullPage, folder, marker);

    // Each round takes the three in another order, so that none always follows the same one.
    const std::function<void()> opens[] = {
        [&] { samples()["open: pane"].push_back(openPane(path, marker).painted); },
        [&] { samples()["open: bare view, minimal page"].push_back(openBareView(minimalPage, folder, marker)); },
        [&] { samples()["open: bare view, the pane's page"].push_back(openBareView(fullPage, folder, marker)); },
    };
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) opens[(round + i) % 3]();
        ++round;
        state.SetIterationTime(samples()["open: pane"].back() / 1000);
    }
}
BENCHMARK(BM_OpenToPainted)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The 10 MB document, ending in a paragraph that says marker, written where the open benchmarks
// read it.
fs::path writeLargeDocument(const std::string& marker) {
    const fs::path path = environment().directory / "large" / "document.md";
    fs::create_directories(path.parent_path());
    writeDocument(path, withMarker(tenMegabytes(), marker));
    return path;
}

// Opening the 10 MB document: from creating the pane to the frame that shows its last paragraph.
void BM_OpenLargeToPainted(benchmark::State& state) {
    const std::string marker = "End of the large document";
    const fs::path path = writeLargeDocument(marker);
    for (auto _ : state) {
        const Open open = openPane(path, marker);
        samples()["open: pane, 10 MB, first content"].push_back(open.firstContent);
        samples()["open: pane, 10 MB"].push_back(open.painted);
        samples()["open: pane, 10 MB, complete"].push_back(open.complete);
        state.SetIterationTime(open.firstContent / 1000);
    }
}
BENCHMARK(BM_OpenLargeToPainted)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the 10 MB document and finding its last paragraph as soon as anything is drawn: from
// creating the pane to the page holding the match, which needs the whole document there.
void BM_OpenLargeToFound(benchmark::State& state) {
    const std::string marker = "End of the large document";
    const fs::path path = writeLargeDocument(marker);
    for (auto _ : state) {
        const Open open = openPane(path, marker, true);
        samples()["open: pane, 10 MB, first content"].push_back(open.firstContent);
        samples()["open: pane, 10 MB, found"].push_back(open.painted);
        state.SetIterationTime(open.painted / 1000);
    }
}
BENCHMARK(BM_OpenLargeToFound)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A link followed in a pane, against a pane opened anew on the linked document: from the click in
// the page to the frame that shows the target's last paragraph. The pane follows the link as the
// window does, by showing the target itself.
void BM_LinkToPainted(benchmark::State& state) {
    Environment& env = environment();
    const fs::path folder = env.directory / "links";
    fs::create_directories(folder);
    const fs::path from = folder / "from.md";
    const fs::path to = folder / "to.md";
    const std::string fromMarker = "End of the page with the link";
    std::string toMarker = "End of the linked page";
    writeDocument(from, withMarker("[The linked page](to.md)\n\n" + readme(), fromMarker));
    writeDocument(to, withMarker(inkwarden::test::corpusFileOrExit("docs/chai/README.md"), toMarker));
    openPane(to, toMarker);  // starts WebKit's processes

    DocumentRenderService service(Scheduler::main());
    DocumentPane pane(from, AppearanceMode::automatic,
                      DocumentPane::Services{service, env.workspace, env.clipboard, Scheduler::main(),
                                             [](std::string_view, double, std::string_view) {}});
    pane.model().onOpenDocument = [&pane](const fs::path& document, const std::string&, bool) {
        pane.model().setURL(document);
    };
    bench::PaintProbe probe(pane.webView().webView());
    env.window->set_child(pane);
    probe.waitFor(fromMarker, 300s);

    // The page with the link shown again: the probe may have seen its last paragraph before, and a
    // long page adds its top after its end.
    const auto waitForLink = [&] {
        const auto deadline = Clock::now() + 300s;
        while (evaluateAndWait(pane.webView().webView(), "document.querySelector('a[href=\"to.md\"]') ? 1 : 0") < 1) {
            if (Clock::now() > deadline) fail("the page with the link never came back");
            test::iterateMainLoopFor(20ms);
        }
    };
    int round = 0;
    for (auto _ : state) {
        // A last paragraph of its own in every round, so that the probe waits for this round's.
        toMarker = "End of the linked page, round " + std::to_string(round);
        writeDocument(to, withMarker(inkwarden::test::corpusFileOrExit("docs/chai/README.md"), toMarker));
        const auto followLink = [&] {
            waitForLink();
            const auto start = Clock::now();
            evaluateAndWait(pane.webView().webView(), "document.querySelector('a[href=\"to.md\"]').click(), 0");
            const auto painted = probe.waitFor(toMarker, 300s);
            samples()["link: followed"].push_back(std::chrono::duration<double, std::milli>(painted - start).count());
            // Back to the page with the link, untimed.
            pane.model().setURL(from);
            probe.waitFor(fromMarker, 300s);
        };
        const auto openAnew = [&] {
            env.window->set_child(*Gtk::make_managed<Gtk::Box>());
            samples()["link: pane opened anew"].push_back(openPane(to, toMarker).painted);
            env.window->set_child(pane);
        };
        if (round++ % 2) {
            followLink();
            openAnew();
        } else {
            openAnew();
            followLink();
        }
        state.SetIterationTime(samples()["link: followed"].back() / 1000);
    }
    env.window->unset_child();
}
BENCHMARK(BM_LinkToPainted)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// A document of 5,000 headings with a paragraph under each, rendered; the heading at renamed reads
// differently.
std::string outlineFragment(int renamed) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += std::string(i % 10 == 0 ? "## " : "### ") + "Heading " + std::to_string(i)
                + (i == renamed ? " (renamed)" : "") + "\n\nA paragraph under heading " + std::to_string(i) + ".\n\n";
    }
    return MarkdownRenderer::renderDocument(text).html;
}

// The processor time the calling thread has used, in milliseconds.
double threadBusyMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Lets widget's window lay out and paint a frame (and the list scroll to its mark), and dispatches
// what that left ready.
void drawFrame(Gtk::Widget& widget) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    widget.queue_draw();
    test::iterateMainLoopUntil([&] { return painted; }, 5s);
    g_signal_handler_disconnect(clock, handler);
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// The outline's part of a save: the headings worked out from the new fragment, the panel brought
// to them and the heading in view marked; and with the next frame laid out and drawn (the list
// scrolled to the mark), the interface thread's time for all of it.
void BM_OutlineOnSave(benchmark::State& state) {
    Environment& env = environment();
    OutlinePanel panel;
    env.window->set_child(panel);
    panel.setHeadings(outlineOf(outlineFragment(-1)));
    test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
    std::vector<std::string> fragments;
    for (int i = 0; i < 8; ++i) fragments.push_back(outlineFragment(600 * i + 7));
    std::size_t save = 0;
    for (auto _ : state) {
        const std::string& fragment = fragments[save++ % fragments.size()];
        const auto start = Clock::now();
        const double startBusy = threadBusyMs();
        panel.setHeadings(outlineOf(fragment));
        panel.markHeading(static_cast<int>(300 * save % 5000));
        const auto marked = Clock::now();
        drawFrame(panel);
        const double ms = std::chrono::duration<double, std::milli>(marked - start).count();
        samples()["outline: 5,000 headings, a save"].push_back(ms);
        // The frame's wall time is mostly the wait for the frame clock's next tick; what the
        // interface thread spent on it is its own processor time.
        samples()["outline: thread, frame drawn"].push_back(threadBusyMs() - startBusy);
        state.SetIterationTime(ms / 1000);
    }
    env.window->unset_child();
}
BENCHMARK(BM_OutlineOnSave)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
// A pane for the document at path, in the window, as a reader opens it.
std::unique_ptr<DocumentPane> paneFor(const fs::path& path, DocumentRenderService& service) {
    Environment& env = environment();
    auto pane = std::make_unique<DocumentPane>(
        path, AppearanceMode::automatic,
        DocumentPane::Services{service, env.workspace, env.clipboard, Scheduler::main(),
                               [](std::string_view, double, std::string_view) {}});
    env.window->set_child(*pane);
    return pane;
}

void closePane(std::unique_ptr<DocumentPane> pane) {
    environment().window->unset_child();
    pane.reset();
    test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
}

// A save of the 10 MB document 1.5 s after its first content was drawn, while the page still
// appends the rest: from the end of the write to the frame that shows the new last paragraph.
void BM_SaveDuringLargeAppend(benchmark::State& state) {
    const fs::path path = writeLargeDocument("appended 0");
    int save = 0;
    for (auto _ : state) {
        writeDocument(path, withMarker(tenMegabytes(), "appended 0"));
        DocumentRenderService service(Scheduler::main());
        auto pane = paneFor(path, service);
        bench::PaintProbe probe(pane->webView().webView());
        probe.waitForFirst(300s);
        test::iterateMainLoopFor(1500ms);
        const std::string marker = "saved while appending " + std::to_string(++save);
        writeDocument(path, withMarker(tenMegabytes(), marker));
        const auto written = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(probe.waitFor(marker, 300s) - written).count();
        samples()["save during a 10 MB append"].push_back(ms);
        state.SetIterationTime(ms / 1000);
        closePane(std::move(pane));
    }
}
BENCHMARK(BM_SaveDuringLargeAppend)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 10 MB document that a program appends a paragraph to every second for 30 s, opened as it
// starts: from the end of each write to the frame that shows its paragraph or a later one. The
// slowest write is the figure: a reader following the file notices the one that stalls.
void BM_GrowingLargeDocument(benchmark::State& state) {
    const fs::path path = writeLargeDocument("grown 0");
    // Room below the pane's 10 000 000 bytes for the thirty paragraphs.
    const std::string start = tenMegabytes().substr(0, tenMegabytes().rfind('\n', 9'999'000) + 1);
    for (auto _ : state) {
        writeDocument(path, withMarker(start, "grown 0"));
        DocumentRenderService service(Scheduler::main());
        auto pane = paneFor(path, service);
        bench::PaintProbe probe(pane->webView().webView());
        probe.waitForFirst(300s);
        constexpr int writes = 30;
        std::vector<Clock::time_point> written;
        for (int n = 1; n <= writes; ++n) {
            test::iterateMainLoopFor(1s);
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out << "\n\ngrown " << n << "\n";
            out.close();
            written.push_back(Clock::now());
        }
        const std::string last = "grown " + std::to_string(writes);
        test::iterateMainLoopUntil([&] { return probe.paintedAt(last).has_value(); }, 300s);
        double slowest = 0;
        for (int n = 1; n <= writes; ++n) {
            std::optional<Clock::time_point> shown;
            for (int later = n; later <= writes; ++later) {
                const auto at = probe.paintedAt("grown " + std::to_string(later));
                if (at && (!shown || *at < *shown)) shown = at;
            }
            if (!shown) fail("the writes from \"grown " + std::to_string(n) + "\" on were never drawn");
            const double ms = std::chrono::duration<double, std::milli>(*shown - written[n - 1]).count();
            std::printf("  write %d shown after %.0f ms\n", n, ms);
            samples()["growing 10 MB, write to shown"].push_back(ms);
            slowest = std::max(slowest, ms);
        }
        samples()["growing 10 MB, slowest write to shown"].push_back(slowest);
        state.SetIterationTime(slowest / 1000);
        closePane(std::move(pane));
    }
}
BENCHMARK(BM_GrowingLargeDocument)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

enum class Renders { inHelper, inProcess };

// Each iteration writes the document again with a new last paragraph, the way an editor saves it
// in place, and waits for the pane to draw it.
void BM_SaveToRepaint(benchmark::State& state, const char* name, const std::string& (*document)(), Renders renders) {
    Environment& env = environment();
    const fs::path path = env.directory / name / "document.md";
    fs::create_directories(path.parent_path());
    writeDocument(path, withMarker(document(), "save 0"));
    DocumentRenderService service =
        renders == Renders::inHelper
            ? DocumentRenderService(Scheduler::main())
            : DocumentRenderService(Scheduler::main(), DocumentRenderService::renderMarkdownDocument);
    DocumentPane pane(path, AppearanceMode::automatic,
                      DocumentPane::Services{service, env.workspace, env.clipboard, Scheduler::main(),
                                             [](std::string_view, double, std::string_view) {}});
    bench::PaintProbe probe(pane.webView().webView());
    env.window->set_child(pane);
    probe.waitFor("save 0", 300s);
    // The end of a long document is drawn before the rest: saves start from the whole laid out.
    while (evaluateAndWait(pane.webView().webView(), "Inkwarden.content.pending === null ? 1 : 0") < 1) {
        test::iterateMainLoopFor(20ms);
    }

    int save = 0;
    for (auto _ : state) {
        const std::string marker = "save " + std::to_string(++save);
        writeDocument(path, withMarker(document(), marker));
        const auto written = Clock::now();
        const auto painted = probe.waitFor(marker, 300s);
        const double ms = std::chrono::duration<double, std::milli>(painted - written).count();
        samples()[std::string("save to repaint: ") + name].push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    env.window->unset_child();
}
BENCHMARK_CAPTURE(BM_SaveToRepaint, readme, "README 20 KB", readme, Renders::inHelper)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveToRepaint, readmeInProcess, "README in process", readme, Renders::inProcess)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveToRepaint, tenMegabytes, "10 MB", tenMegabytes, Renders::inHelper)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n");
    for (const auto& [name, values] : samples()) {
        std::printf("%-32s median %8.1f ms  (min %.1f, max %.1f, %zu runs)\n", name.c_str(), median(values),
                    *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                    values.size());
    }
    const auto& all = samples();
    if (all.count("open: pane")) {
        const double pane = median(all.at("open: pane"));
        const double minimal = median(all.at("open: bare view, minimal page"));
        const double full = median(all.at("open: bare view, the pane's page"));
        std::printf(
            "open to painted, pane / bare view with a minimal page: %.1f / %.1f ms = %.2f (goal: at most 1.15)\n", pane,
            minimal, pane / minimal);
        std::printf("open to painted, pane / bare view with the pane's page: %.1f / %.1f ms = %.2f\n", pane, full,
                    pane / full);
    }
    if (all.count("open: pane, 10 MB")) {
        std::printf("open to first content, 10 MB: median %.1f ms (goal: at most 1 s)\n",
                    median(all.at("open: pane, 10 MB, first content")));
        std::printf("open to painted, 10 MB: median %.1f ms (last paragraph drawn)\n",
                    median(all.at("open: pane, 10 MB")));
        std::printf("open to complete, 10 MB: median %.1f ms (the whole laid out)\n",
                    median(all.at("open: pane, 10 MB, complete")));
    }
    if (all.count("save during a 10 MB append")) {
        std::printf("save during a 10 MB append to shown: median %.1f ms; slowest %.1f ms\n",
                    median(all.at("save during a 10 MB append")),
                    *std::max_element(all.at("save during a 10 MB append").begin(),
                                      all.at("save during a 10 MB append").end()));
    }
    if (all.count("growing 10 MB, write to shown")) {
        const auto& writes = all.at("growing 10 MB, write to shown");
        std::printf("growing 10 MB, write to shown: median %.1f ms; slowest %.1f ms (goal: at most 1.5 s)\n",
                    median(writes), *std::max_element(writes.begin(), writes.end()));
    }
    if (all.count("open: pane, 10 MB, found")) {
        std::printf(
            "open to found, 10 MB: median %.1f ms (a find over the whole document answered; goal: at most 3 s)\n",
            median(all.at("open: pane, 10 MB, found")));
    }
    if (all.count("link: followed")) {
        const double followed = median(all.at("link: followed"));
        const double anew = median(all.at("link: pane opened anew"));
        std::printf("link to painted: %.1f ms; a pane opened anew on the same document: %.1f ms (goal: at most + 20 ms)\n",
                    followed, anew);
    }
    if (all.count("outline: 5,000 headings, a save")) {
        const auto& values = all.at("outline: 5,000 headings, a save");
        std::printf("outline on a save, 5,000 headings: median %.1f ms, slowest %.1f ms (goal: within a 16 ms frame);"
                    " the interface thread's time with the next frame drawn: median %.1f ms\n",
                    median(values), *std::max_element(values.begin(), values.end()),
                    median(all.at("outline: thread, frame drawn")));
    }
    const double debounce = std::chrono::duration<double, std::milli>(FileWatcher::debounceInterval).count();
    for (const char* name : {"README 20 KB", "README in process", "10 MB"}) {
        const std::string key = std::string("save to repaint: ") + name;
        if (!all.count(key)) continue;
        // The slowest save counts as much as the median: a reader notices the one save that hangs.
        const double value = median(all.at(key));
        const double slowest = *std::max_element(all.at(key).begin(), all.at(key).end());
        std::printf("save to repaint, %-12s median %.1f ms = debounce %.0f ms + %.1f ms; slowest %.1f ms%s\n", name,
                    value, debounce, value - debounce, slowest,
                    std::string(name) == "README 20 KB" ? " (goal: at most + 50 ms)" : " (goal: at most 1 s)");
    }
    return 0;
}
