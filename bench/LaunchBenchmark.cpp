// The whole program from outside, each start a new process, measured on a (virtual) display with
// a session bus:
//   - launch to first document painted: `inkwarden FILE` against a bare WebKitGTK program that
//     loads the same page, already rendered (inkwarden-render --page), in a window of the same
//     size, and against the bare program with that page without its fonts (the engine's own
//     start). They take turns after one untimed start of each; medians and ratios are printed;
//   - resident memory: the proportional set size (PSS) of the whole process tree (web, network
//     and render helper processes included) a second after the page was painted, for the reader
//     and for the bare program with the font-less page;
//   - handover: with a reader running, `inkwarden FILE` as a second process, from its start to
//     the running reader's frame showing FILE, beside the part of it that the running reader's
//     own open takes (from the command line arriving to the frame);
//   - handover of many files: `inkwarden` naming 2,000 small documents, handed to a running
//     reader, against a new reader started with the same files, each to the frame showing the
//     last of them; with the moment the second process returns and the longest the running
//     reader went without drawing a frame meanwhile (it draws every frame while measured).
//
// "Painted" is seen from inside each process by the same probe: evaluated into every page as it
// commits, it watches the article and, once its last element changes, posts after two animation
// frames, that is once a frame with it has been drawn. The process then prints the instant on the
// system-wide monotonic clock, which the harness compares with the instant it started the process.
// The reader runs as this program started with --probe-app: the application's own start-up and
// code, with the probe hooked into every web view it makes.
//
//   scripts/bench launch      (runs it on a virtual display with a session bus)

#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Views/InkwardenApp.h"

#include "PaintProbe.h"
#include "support/Corpus.h"
#include "support/ProcessTree.h"
#include "support/TemporaryDirectory.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int rounds = 10;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "launch-bench: " << message << "\n";
    std::exit(1);
}

// --- inside a measured process -------------------------------------------------------------

bool exitAfterFirstPaint = true;

void report(const char* what, const char* detail = "") {
    std::printf("%s %lld %s\n", what, static_cast<long long>(g_get_monotonic_time()), detail);
    std::fflush(stdout);
}

void onPainted(WebKitUserContentManager*, JSCValue* value, gpointer) {
    const inkwarden::GLibPtr<char> text(jsc_value_to_string(value));
    // The last paragraph drawn, on one line, so that the harness can tell which document it was.
    std::string line = text ? text.get() : "";
    std::replace(line.begin(), line.end(), '\n', ' ');
    report("painted", line.c_str());
    if (exitAfterFirstPaint) _exit(0);  // nothing after the first frame is measured
}

// Every frame is drawn while this runs, and a wait of more than two frames between two of them is
// reported: the main loop was held that long.
gboolean onFrame(GtkWidget*, GdkFrameClock* clock, gpointer) {
    static gint64 previous = 0;
    const gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (previous != 0 && now - previous > 34000) {
        std::printf("stalled %lld %lld\n", static_cast<long long>(g_get_monotonic_time()),
                    static_cast<long long>(now - previous));
        std::fflush(stdout);
    }
    previous = now;
    return G_SOURCE_CONTINUE;
}

void probeView(WebKitWebView* view) {
    static std::set<WebKitUserContentManager*> probed;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (probed.insert(manager).second) {
        webkit_user_content_manager_register_script_message_handler(manager, "benchmarkPainted", nullptr);
        g_signal_connect(manager, "script-message-received::benchmarkPainted", G_CALLBACK(onPainted), nullptr);
        if (g_getenv("LAUNCH_PROBE_FRAMES")) gtk_widget_add_tick_callback(GTK_WIDGET(view), onFrame, nullptr, nullptr);
    }
    webkit_web_view_evaluate_javascript(view, inkwarden::bench::probeScript, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean onLoadChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count >= 2 && g_value_get_enum(&values[1]) == WEBKIT_LOAD_COMMITTED) {
        probeView(WEBKIT_WEB_VIEW(g_value_get_object(&values[0])));
    }
    return TRUE;
}

gboolean onCommandLine(GSignalInvocationHint*, guint, const GValue*, gpointer) {
    report("received");
    return TRUE;
}

// The application itself, with the probe in every web view it makes.
int runProbedApplication(int argc, char** argv) {
    exitAfterFirstPaint = g_getenv("LAUNCH_PROBE_KEEP_RUNNING") == nullptr;
    // Signals exist once their classes do.
    g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_type_class_ref(G_TYPE_APPLICATION);
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, onLoadChanged, nullptr,
                               nullptr);
    g_signal_add_emission_hook(g_signal_lookup("command-line", G_TYPE_APPLICATION), 0, onCommandLine, nullptr, nullptr);
    inkwarden::InkwardenApp application;
    return application.run(argc, argv);
}

// A bare WebKitGTK program: a window of the reader's size showing page, loaded from a string.
int runBareView(const char* pagePath) {
    exitAfterFirstPaint = g_getenv("LAUNCH_PROBE_KEEP_RUNNING") == nullptr;
    std::ifstream in(pagePath, std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    gtk_init();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_COMMITTED) probeView(v);
                     }),
                     nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    const inkwarden::GLibPtr<char> base(g_filename_to_uri(fs::path(pagePath).parent_path().c_str(), nullptr, nullptr));
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), (std::string(base.get()) + "/").c_str());
    gtk_window_present(GTK_WINDOW(window));
    while (true) g_main_context_iteration(nullptr, TRUE);
}

// --- the harness --------------------------------------------------------------------------

struct Child {
    GPid pid = 0;
    FILE* out = nullptr;
};

Child spawn(std::vector<std::string> arguments, char** environment) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Child child;
    int out = -1;
    inkwarden::GLibPtr<GError> error;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &child.pid, nullptr, &out, nullptr, error.out())) {
        fail(std::string("cannot start ") + arguments[0] + ": " + error->message);
    }
    child.out = fdopen(out, "r");
    return child;
}

// The instant (µs, monotonic) of the next line of child's output that starts with what.
long long nextReport(Child& child, const std::string& what) {
    char line[256];
    while (std::fgets(line, sizeof line, child.out)) {
        std::string text(line);
        if (text.rfind(what + " ", 0) == 0) return std::stoll(text.substr(what.size() + 1));
    }
    fail("a measured process ended before it reported \"" + what + "\"");
}

// The instant (µs, monotonic) child reported a frame whose last paragraph reads text; the longest
// stall it reported before that goes to longestStall (ms).
long long nextPainted(Child& child, const std::string& text, double& longestStall) {
    char line[4096];
    while (std::fgets(line, sizeof line, child.out)) {
        std::string report(line);
        if (!report.empty() && report.back() == '\n') report.pop_back();
        long long instant = 0;
        long long stall = 0;
        int consumed = 0;
        if (std::sscanf(report.c_str(), "stalled %lld %lld", &instant, &stall) == 2) {
            longestStall = std::max(longestStall, stall / 1000.0);
        } else if (std::sscanf(report.c_str(), "painted %lld %n", &instant, &consumed) == 1 &&
                   report.substr(static_cast<std::size_t>(consumed)) == text) {
            return instant;
        }
    }
    fail("a measured process ended before it drew \"" + text + "\"");
}

void finish(Child& child) {
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    std::fclose(child.out);
    g_spawn_close_pid(child.pid);
}

// The summed PSS of root and all its descendants, in MB.
double treePSS(pid_t root) {
    long kilobytes = 0;
    for (pid_t pid : inkwarden::test::processTree(root)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(in, line)) {
            long value = 0;
            if (std::sscanf(line.c_str(), "Pss: %ld kB", &value) == 1) kilobytes += value;
        }
    }
    return kilobytes / 1024.0;
}

// The page without its @font-face rules: text in the engine's default fonts.
std::string withoutFontFaces(std::string page) {
    for (std::size_t at; (at = page.find("@font-face")) != std::string::npos;) {
        const std::size_t end = page.find('}', at);
        if (end == std::string::npos) fail("a font face without its end");
        page.erase(at, end + 1 - at);
    }
    return page;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) fail("cannot run " + command);
    char buffer[65536];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    if (pclose(pipe) != 0) fail(command + " failed");
    return output;
}

int runHarness(const char* self) {
    if (!g_getenv("DISPLAY") || !g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        fail("needs a display and a session bus: run it through scripts/bench launch");
    }
    const fs::path bin = fs::canonical(fs::path(self)).parent_path();
    const auto corpus = inkwarden::test::wholeCorpus();
    const fs::path source =
        corpus ? *corpus / "docs" / "eslint" / "README.md" : fs::path(INKWARDEN_SOURCE_DIR) / "README.md";
    inkwarden::test::TemporaryDirectory directory;
    const fs::path first = directory / "first.md";
    const fs::path second = directory / "second.md";
    const std::string text = readText(source);
    std::ofstream(first) << text << "\n\nThe first copy ends here.\n";
    std::ofstream(second) << text << "\n\nThe second copy ends here.\n";
    const fs::path page = directory / "first.html";
    const std::string pageText =
        commandOutput("'" + (bin / "inkwarden-render").string() + "' --page '" + first.string() + "'");
    std::ofstream(page) << pageText;
    const fs::path fontless = directory / "first-without-fonts.html";
    std::ofstream(fontless) << withoutFontFaces(pageText);

    fs::create_directories(directory / "config");
    fs::create_directories(directory / "data");
    inkwarden::GLibPtr<char*> environment(g_get_environ());
    // g_environ_setenv takes the array it is given and returns the one to keep.
    const auto setVariable = [&environment](const char* name, const char* value) {
        environment.reset(g_environ_setenv(environment.release(), name, value, TRUE));
    };
    setVariable("XDG_CONFIG_HOME", (directory / "config").c_str());
    setVariable("XDG_DATA_HOME", (directory / "data").c_str());
    setVariable("GTK_A11Y", "none");
    setVariable("GDK_BACKEND", "x11");

    auto launch = [&](std::vector<std::string> arguments) {
        const long long start = g_get_monotonic_time();
        Child child = spawn(std::move(arguments), environment.get());
        const long long painted = nextReport(child, "painted");
        finish(child);
        return (painted - start) / 1000.0;
    };
    const std::vector<std::string> app{self, "--probe-app", first.string()};
    const std::vector<std::string> bare{self, "--bare", page.string()};
    const std::vector<std::string> bareFontless{self, "--bare", fontless.string()};

    std::cout << "source: " << source << " (" << text.size() << " bytes)\n" << std::flush;
    launch(app);  // untimed: fills the disk cache and WebKit's caches for all
    launch(bare);
    launch(bareFontless);
    // Each round takes the three in another order, so that none always follows the same one.
    std::vector<double> times[3];
    const std::vector<std::string>* programs[3] = {&app, &bare, &bareFontless};
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const int which = (round + i) % 3;
            times[which].push_back(launch(*programs[which]));
        }
    }

    // Memory: each kept running a second after its first paint, the whole tree measured.
    const inkwarden::GLibPtr<char*> keepRunning(
        g_environ_setenv(g_strdupv(environment.get()), "LAUNCH_PROBE_KEEP_RUNNING", "1", TRUE));
    auto residentMB = [&](std::vector<std::string> arguments) {
        Child child = spawn(std::move(arguments), keepRunning.get());
        nextReport(child, "painted");
        g_usleep(G_USEC_PER_SEC);
        const double megabytes = treePSS(child.pid);
        finish(child);
        return megabytes;
    };
    std::vector<double> appMemory, bareMemory;
    for (int round = 0; round < 3; ++round) {
        appMemory.push_back(residentMB(app));
        bareMemory.push_back(residentMB(bareFontless));
    }

    // Handover: a running reader, then second starts naming the two documents in turn.
    g_setenv("LAUNCH_PROBE_KEEP_RUNNING", "1", TRUE);
    setVariable("LAUNCH_PROBE_KEEP_RUNNING", "1");
    Child primary = spawn({self, "--probe-app", first.string()}, environment.get());
    nextReport(primary, "painted");
    std::vector<double> handover, paneOpen;
    for (int round = 0; round < rounds + 1; ++round) {
        const fs::path& document = round % 2 ? first : second;
        const long long start = g_get_monotonic_time();
        Child client = spawn({(bin / "inkwarden").string(), document.string()}, environment.get());
        const long long received = nextReport(primary, "received");
        const long long painted = nextReport(primary, "painted");
        waitpid(client.pid, nullptr, 0);
        std::fclose(client.out);
        if (round == 0) continue;  // the second document's first render warms the render path
        handover.push_back((painted - start) / 1000.0);
        paneOpen.push_back((painted - received) / 1000.0);
    }
    finish(primary);

    // Many files: a new reader with them against a running reader receiving them, in turns.
    constexpr int manyFiles = 2000;
    constexpr int manyRounds = 3;
    fs::create_directories(directory / "many");
    std::vector<std::string> manyPaths;
    for (int i = 0; i < manyFiles; ++i) {
        const fs::path note = directory / "many" / ("note" + std::to_string(i) + ".md");
        std::ofstream(note) << "# Note " << i << "\n\nNote " << i << " ends here.\n";
        manyPaths.push_back(note.string());
    }
    const std::string lastText = "Note " + std::to_string(manyFiles - 1) + " ends here.";
    setVariable("LAUNCH_PROBE_FRAMES", "1");
    std::vector<double> freshMany, handoverMany, handoverReturned, handoverStall;
    for (int round = 0; round < manyRounds + 1; ++round) {
        std::vector<std::string> fresh{self, "--probe-app"};
        fresh.insert(fresh.end(), manyPaths.begin(), manyPaths.end());
        double ignored = 0;
        long long start = g_get_monotonic_time();
        Child reader = spawn(fresh, environment.get());
        const double freshTime = (nextPainted(reader, lastText, ignored) - start) / 1000.0;
        finish(reader);

        Child running = spawn({self, "--probe-app", first.string()}, environment.get());
        nextReport(running, "painted");
        std::vector<std::string> handed{(bin / "inkwarden").string()};
        handed.insert(handed.end(), manyPaths.begin(), manyPaths.end());
        double stall = 0;
        start = g_get_monotonic_time();
        Child client = spawn(handed, environment.get());
        const double handoverTime = (nextPainted(running, lastText, stall) - start) / 1000.0;
        waitpid(client.pid, nullptr, 0);
        const double returned = (g_get_monotonic_time() - start) / 1000.0;
        std::fclose(client.out);
        finish(running);
        if (round == 0) continue;  // untimed: the files enter the disk cache
        freshMany.push_back(freshTime);
        handoverMany.push_back(handoverTime);
        handoverReturned.push_back(returned);
        handoverStall.push_back(stall);
    }

    const double appMedian = median(times[0]), bareMedian = median(times[1]), fontlessMedian = median(times[2]);
    std::printf("launch to first document painted, median of %d new processes:\n", rounds);
    std::printf("  inkwarden FILE                    %8.1f ms\n", appMedian);
    std::printf("  bare WebKitGTK, same page         %8.1f ms\n", bareMedian);
    std::printf("  bare WebKitGTK, font-less page    %8.1f ms\n", fontlessMedian);
    std::printf("  ratio to the same page            %8.2f\n", appMedian / bareMedian);
    std::printf("  ratio to the font-less page       %8.2f (goal: at most 1.0)\n", appMedian / fontlessMedian);
    const double appPSS = median(appMemory), barePSS = median(bareMemory);
    std::printf("resident memory (PSS) of the process tree, page shown, median of 3:\n");
    std::printf("  inkwarden FILE                    %8.1f MB\n", appPSS);
    std::printf("  bare WebKitGTK, font-less page    %8.1f MB\n", barePSS);
    std::printf("  memory ratio                      %8.2f (goal: at most 1.2)\n", appPSS / barePSS);
    const double handoverMedian = median(handover), paneMedian = median(paneOpen);
    std::printf("handover to the running reader, median of %d:\n", rounds);
    std::printf("  second inkwarden FILE to painted  %8.1f ms\n", handoverMedian);
    std::printf("  of which the reader's own open    %8.1f ms\n", paneMedian);
    std::printf("  handover cost                     %8.1f ms (goal: at most 50)\n", handoverMedian - paneMedian);
    const double freshManyMedian = median(freshMany), handoverManyMedian = median(handoverMany);
    std::printf("%d files to the last one painted, median of %d:\n", manyFiles, manyRounds);
    std::printf("  new reader with them              %8.1f ms\n", freshManyMedian);
    std::printf("  handed to the running reader      %8.1f ms\n", handoverManyMedian);
    std::printf("  handover ratio                    %8.2f (goal: at most 1.0)\n", handoverManyMedian / freshManyMedian);
    // Read once the last document is painted: a second process that ended earlier shows as then.
    std::printf("  second process had returned by    %8.1f ms\n", median(handoverReturned));
    std::printf("  longest wait for a frame meanwhile %7.1f ms (slowest of %d; 0: never above 34 ms)\n",
                *std::max_element(handoverStall.begin(), handoverStall.end()), manyRounds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--probe-app") {
        argv[1] = argv[0];
        return runProbedApplication(argc - 1, argv + 1);
    }
    if (argc == 3 && std::string(argv[1]) == "--bare") return runBareView(argv[2]);
    return runHarness(argv[0]);
}
