// The reader's window with a 100-entry timeline, realised on a (virtual) display, in one process:
//   - a timeline change (a document recorded again, which moves it into "Today") until the
//     sidebar shows it, in CPU time of the interface thread, against the same change on a
//     timeline that no sidebar watches; goal: the sidebar's share at most a quarter of a 60 Hz
//     frame, 4 ms;
//   - one keystroke in the timeline filter until the matches show, in CPU time; goal: 4 ms;
//   - switching documents from the sidebar, from the row's click to the new page painted, against
//     the same pane opening the same document directly (the open command); goal: ratio at most
//     1.2. The two take turns on two documents, so that both find the render cache alike.
//
//   scripts/bench window      (runs it on a virtual display with a session bus)

#include "InkwardenApp/Model/Page/AppFonts.h"
#include "InkwardenApp/Platform/Preferences.h"
#include "InkwardenApp/Views/Desktop/DesktopServices.h"
#include "InkwardenApp/Views/Window/ContentView.h"
#include "InkwardenApp/Views/Window/InterfaceStyle.h"

#include "PaintProbe.h"
#include "RunTimeReporter.h"
#include "support/Corpus.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace inkwarden;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int timelineSize = 100;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "window-bench: " << message << "\n";
    std::exit(1);
}

// A window content on a timeline of 100 documents spread over the last 200 days, the first of
// them open, shown in a realised window.
struct Window {
    test::TemporaryDirectory directory;
    MemoryPreferences preferences;
    ManualWallClock stamps;
    std::unique_ptr<FileHistory> history;
    std::unique_ptr<NavigationState> nav;
    std::unique_ptr<AppearanceSettings> appearance;
    std::unique_ptr<DocumentRenderService> service;
    std::unique_ptr<ContentView> content;
    Gtk::Window* window = nullptr;
    std::vector<fs::path> documents;

    Window() {
        const std::string readme = inkwarden::test::corpusFileOrExit("docs/eslint/README.md");
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i < timelineSize; ++i) {
            const fs::path path =
                directory.path() / ("folder-" + std::to_string(i % 17)) / ("document-" + std::to_string(i) + ".md");
            fs::create_directories(path.parent_path());
            std::ofstream(path) << readme << "\n\nEnd of document " << i << "\n";
            documents.push_back(fs::canonical(path));
        }
        stamps.set(now);
        history = std::make_unique<FileHistory>(preferences, Scheduler::main(), stamps);
        for (int i = timelineSize - 1; i >= 0; --i) {
            stamps.set(now - std::chrono::hours(48 * i));
            history->recordOpen(documents[i]);
        }
        stamps.set(now);
        DesktopServices& desktop = DesktopServices::shared();
        nav = std::make_unique<NavigationState>(*history, Scheduler::main(), desktop.clipboard, desktop.workspace,
                                                desktop.fileDialog, desktop.activeWindow);
        appearance = std::make_unique<AppearanceSettings>(preferences, AdwaitaAppearanceForBench());
        service = std::make_unique<DocumentRenderService>(Scheduler::main());
        content = std::make_unique<ContentView>(
            *nav, *appearance,
            DocumentPane::Services{*service, desktop.workspace, desktop.clipboard, Scheduler::main(),
                                   [](std::string_view, double, std::string_view) {}});
        window = new Gtk::Window;
        window->set_default_size(1000, 700);
        window->set_child(*content);
        window->present();
        test::iterateMainLoopUntil([this] { return window->get_mapped(); }, 10s);
        if (history->files().size() != timelineSize) fail("the timeline did not fill");
    }

    static Appearance& AdwaitaAppearanceForBench() {
        class Ignored final : public Appearance {
        public:
            void setColorScheme(ColorScheme) override {}
        };
        static Ignored ignored;
        return ignored;
    }
};

Window& window() {
    static Window* instance = [] {
        g_setenv("GTK_A11Y", "none", TRUE);
        if (!gtk_init_check()) fail("no display: run under xvfb-run");
        Gtk::init_gtkmm_internals();
        registerAppFonts();
        installInterfaceStyle();
        return new Window;
    }();
    return *instance;
}

void settle() {
    test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
}

// A document recorded again: a version change that moves it from deep in the timeline into
// "Today"; alternates between two documents so that every iteration changes the order.
void BM_HistoryChange(benchmark::State& state, bool withSidebar) {
    Window& w = window();
    FileHistory* history = w.history.get();
    std::unique_ptr<FileHistory> unwatched;
    if (!withSidebar) {
        unwatched = std::make_unique<FileHistory>(w.preferences, Scheduler::main(), w.stamps);
        for (int i = timelineSize - 1; i >= 0; --i) unwatched->recordOpen(w.documents[i]);
        history = unwatched.get();
    }
    settle();
    int turn = 0;
    for (auto _ : state) {
        history->recordOpen(w.documents[60 + (turn++ % 2)]);
        if (withSidebar && !w.content->sidebar().row(w.documents[60].native())) fail("the row went missing");
    }
    settle();
}
BENCHMARK_CAPTURE(BM_HistoryChange, sidebar, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HistoryChange, noSidebar, false)->Unit(benchmark::kMillisecond);

// One keystroke in the filter field: the field's text grows or shrinks by a letter and the
// matches follow.
void BM_FilterKeystroke(benchmark::State& state) {
    Window& w = window();
    w.nav->focusSidebarFilter();
    settle();
    static const char* texts[] = {"d", "do", "doc", "docu", "doc", "do"};
    int turn = 0;
    for (auto _ : state) {
        w.content->sidebar().filterField().set_text(texts[turn++ % 6]);
    }
    if (w.content->sidebar().listMode() != "matches") fail("the filter did not show its matches");
    w.nav->dismissSidebarFilter();
    settle();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

std::map<std::string, std::vector<double>>& samples() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Switches the primary pane to documents[index], by a click on its row or by the open command,
// and returns the milliseconds until its page has been drawn.
double switchTo(int index, bool fromSidebar) {
    Window& w = window();
    bench::PaintProbe probe(w.content->primaryPane()->webView().webView());
    const std::string marker = "End of document " + std::to_string(index);
    const fs::path& document = w.documents[index];
    const auto start = Clock::now();
    if (fromSidebar) {
        TimelineRow* row = w.content->sidebar().row(document.native());
        if (!row) fail("no row for " + document.native());
        g_signal_emit_by_name(row->gobj(), "activate");
    } else {
        w.nav->open(document);
    }
    const auto painted = probe.waitFor(marker);
    settle();
    return std::chrono::duration<double, std::milli>(painted - start).count();
}

void BM_SwitchDocument(benchmark::State& state) {
    Window& w = window();
    w.nav->open(w.documents[0]);
    bench::PaintProbe(w.content->primaryPane()->webView().webView()).waitFor("End of document 0");
    // Warm: both documents rendered once, so both ways find them in the cache.
    switchTo(10, false);
    switchTo(11, false);
    int round = 0;
    for (auto _ : state) {
        // Each round takes the two ways in another order.
        const bool sidebarFirst = round++ % 2 == 0;
        const double first = switchTo(10, sidebarFirst);
        const double second = switchTo(11, !sidebarFirst);
        samples()["switch: sidebar click"].push_back(sidebarFirst ? first : second);
        samples()["switch: open directly"].push_back(sidebarFirst ? second : first);
        state.SetIterationTime(samples()["switch: sidebar click"].back() / 1000);
    }
}
BENCHMARK(BM_SwitchDocument)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RunTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    const auto ms = [&](const std::string& run) { return reporter.seconds(run) * 1000; };
    try {
        const double withSidebar = ms("BM_HistoryChange/sidebar/");
        const double without = ms("BM_HistoryChange/noSidebar/");
        std::printf("history change, sidebar updated: %.3f ms CPU, of which the sidebar %.3f ms (goal: at most 4 ms)\n",
                    withSidebar, withSidebar - without);
    } catch (const std::out_of_range&) {}
    try {
        std::printf("filter keystroke to matches shown: %.3f ms CPU (goal: at most 4 ms)\n", ms("BM_FilterKeystroke/"));
    } catch (const std::out_of_range&) {}
    const auto& all = samples();
    if (all.count("switch: sidebar click")) {
        const double sidebar = median(all.at("switch: sidebar click"));
        const double direct = median(all.at("switch: open directly"));
        std::printf("switch to painted, sidebar click / open directly: %.1f / %.1f ms = %.2f (goal: at most 1.2)\n",
                    sidebar, direct, sidebar / direct);
    }
    return 0;
}
