// Content updates and the find in a real WebKit page, over the shared corpus (about 3 MB of
// Markdown) and a 10 MB input made from it. Each update is timed from the call until the page is
// laid out with every code block highlighted, next to the same update without the highlighter,
// in the same run; usable_ms is the time until the call returned and the page was laid out,
// the rest of the highlighting still going on in idle time. A document that is one word of a
// megabyte is timed until laid out and drawn, against the same bytes in ordinary paragraphs.
// Needs a display: run under xvfb-run.

#include "views/WebViewFixture.h"

#include "InkwardenCore/MarkdownRenderer.h"
#include "support/Corpus.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace std::chrono_literals;
using inkwarden::MarkdownRenderer;
using inkwarden::test::WebViewFixture;

namespace {

constexpr auto bound = 300s;

// The corpus repeated up to 10 000 000 bytes (the largest file the reader opens), cut after the
// last whole line.
std::string tenMegabytesOf(const std::string& corpus) {
    constexpr std::size_t limit = 10'000'000;
    std::string text;
    while (text.size() < limit) {
        text += corpus;
        if (text.back() != '\n') {
            text += '\n';
        }
    }
    text.resize(limit);
    text.resize(text.rfind('\n') + 1);
    return text;
}

struct Fragments {
    std::string corpus;
    std::string large;
};

const Fragments& fragments() {
    static const Fragments rendered = [] {
        std::string corpus = inkwarden::test::corpusFileOrExit("all.md");
        std::string large = tenMegabytesOf(corpus);
        return Fragments{MarkdownRenderer::renderDocument(corpus).html,
                         MarkdownRenderer::renderDocument(large).html};
    }();
    return rendered;
}

// A heading and one word of about a megabyte of mixed letters, as `# Exact` and its word; and the
// same bytes as ordinary paragraphs: every seventh letter a space, a blank line every 700 bytes.
struct LongWordInputs {
    std::string word;
    std::string paragraphs;
};

const LongWordInputs& longWordInputs() {
    static const LongWordInputs rendered = [] {
        constexpr std::size_t bytes = 1'000'000;
        std::string word;
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < bytes; ++i) {
            state = state * 1664525u + 1013904223u;
            word += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[(state >> 16) % 52];
        }
        std::string paragraphs = word;
        for (std::size_t i = 6; i < bytes; i += 7) paragraphs[i] = ' ';
        for (std::size_t i = 700; i + 2 < bytes; i += 700) paragraphs.replace(i, 2, "\n\n");
        return LongWordInputs{MarkdownRenderer::render("# Exact\n\n" + word + "\n"),
                              MarkdownRenderer::render("# Exact\n\n" + paragraphs + "\n")};
    }();
    return rendered;
}

std::unique_ptr<WebViewFixture> highlightedPage;
std::unique_ptr<WebViewFixture> plainPage;

WebViewFixture& pageFor(bool highlighter) {
    std::unique_ptr<WebViewFixture>& page = highlighter ? highlightedPage : plainPage;
    if (!page) {
        page = std::make_unique<WebViewFixture>(WebViewFixture::Options{.highlighter = highlighter});
        page->loadPage("");
    }
    return *page;
}

void resetPage(WebViewFixture& page) {
    if (!page.callAsync("updateContent(html);", {{"html", ""}}, bound).ok) {
        throw std::runtime_error("emptying the page failed");
    }
    page.evaluate("window.scrollTo(0, 0); document.documentElement.scrollHeight", bound);
}

struct UpdateTimes {
    double usable;       // seconds until the call returned and the page was laid out
    double highlighted;  // seconds until, in addition, every code block was highlighted
};

UpdateTimes timedUpdate(WebViewFixture& page, const std::string& fragment) {
    using Seconds = std::chrono::duration<double>;
    auto start = std::chrono::steady_clock::now();
    // Reading the height lays the page out in the same task, before any highlighting slice can
    // run, so the first figure is the replacement and its layout, and nothing else.
    inkwarden::test::ScriptCallResult result = page.callAsync(
        "updateContent(html); return document.documentElement.scrollHeight;", {{"html", fragment}}, bound);
    if (!result.ok) {
        throw std::runtime_error("updateContent failed: " + result.error);
    }
    Seconds usable = std::chrono::steady_clock::now() - start;
    page.waitFor("Inkwarden.highlighting.waiting.length === 0", bound);
    Seconds highlighted = std::chrono::steady_clock::now() - start;
    return {usable.count(), highlighted.count()};
}

void updateContent(benchmark::State& state, const std::string& fragment, bool highlighter) {
    WebViewFixture& page = pageFor(highlighter);
    double usable = 0;
    for (auto _ : state) {
        resetPage(page);
        UpdateTimes times = timedUpdate(page, fragment);
        state.SetIterationTime(times.highlighted);
        usable += times.usable;
    }
    state.counters["usable_ms"] = benchmark::Counter(usable * 1000, benchmark::Counter::kAvgIterations);
    state.counters["code_blocks"] = page.evaluateNumber("document.querySelectorAll('#content pre code').length");
    state.counters["highlighted"] =
        page.evaluateNumber("document.querySelectorAll('#content pre code[data-highlighted]').length");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fragment.size()));
}

// From the call until the page is laid out and a frame of it drawn.
void laidOutAndDrawn(benchmark::State& state, const std::string& fragment) {
    WebViewFixture& page = pageFor(false);
    for (auto _ : state) {
        resetPage(page);
        auto start = std::chrono::steady_clock::now();
        inkwarden::test::ScriptCallResult result = page.callAsync(
            "updateContent(html);\n"
            "var height = document.documentElement.scrollHeight;\n"
            "await new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); });\n"
            "return height;",
            {{"html", fragment}}, bound);
        if (!result.ok) {
            throw std::runtime_error("updateContent failed: " + result.error);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fragment.size()));
}

void findThe(benchmark::State& state) {
    WebViewFixture& page = pageFor(true);
    resetPage(page);
    timedUpdate(page, fragments().corpus);
    double matches = 0;
    for (auto _ : state) {
        page.callAsync("findInPage(query);", {{"query", ""}}, bound);
        page.evaluate("window.scrollTo(0, 0)");
        auto start = std::chrono::steady_clock::now();
        page.callAsync("findInPage(query);", {{"query", "the"}}, bound);
        page.evaluate("document.documentElement.scrollHeight", bound);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        matches = page.evaluateNumber("Inkwarden.find.marks.length");
    }
    state.counters["matches"] = matches;
    page.callAsync("findInPage(query);", {{"query", ""}}, bound);
}

// Prints each highlighted update against the plain one of the same input after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Times& times = byName[run.run_name.function_name];
            times.total = run.GetAdjustedRealTime();
            auto usable = run.counters.find("usable_ms");
            times.usable = usable == run.counters.end() ? times.total : usable->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const std::string input : {"corpus", "10MB"}) {
            auto highlighted = byName.find("updateContent/" + input + "/highlighted");
            auto plain = byName.find("updateContent/" + input + "/plain");
            if (highlighted == byName.end() || plain == byName.end()) {
                continue;
            }
            const Times& with = highlighted->second;
            const Times& without = plain->second;
            std::printf(
                "updateContent %s: laid out after %.0f ms with the highlighter, %.0f ms without (%.2fx, %+.0f ms);"
                " all code highlighted after %.0f ms, against %.0f ms (%.2fx, %+.0f ms)\n",
                input.c_str(), with.usable, without.usable, with.usable / without.usable, with.usable - without.usable,
                with.total, without.total, with.total / without.total, with.total - without.total);
        }
        auto word = byName.find("laidOutAndDrawn/longWord/1MB");
        auto paragraphs = byName.find("laidOutAndDrawn/paragraphs/1MB");
        if (word != byName.end() && paragraphs != byName.end()) {
            std::printf("one word of 1 MB: laid out and drawn after %.0f ms, the same bytes in paragraphs after %.0f ms"
                        " (%.2fx)\n",
                        word->second.total, paragraphs->second.total, word->second.total / paragraphs->second.total);
        }
    }

private:
    struct Times {
        double total = 0;   // milliseconds per iteration
        double usable = 0;  // milliseconds until the page was usable
    };
    std::map<std::string, Times> byName;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Fragments& inputs = fragments();
    auto add = [](const char* name, auto&& function) {
        benchmark::RegisterBenchmark(name, function)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    };
    add("updateContent/corpus/plain", [&](benchmark::State& state) { updateContent(state, inputs.corpus, false); });
    add("updateContent/corpus/highlighted",
        [&](benchmark::State& state) { updateContent(state, inputs.corpus, true); });
    add("updateContent/10MB/plain", [&](benchmark::State& state) { updateContent(state, inputs.large, false); });
    add("updateContent/10MB/highlighted", [&](benchmark::State& state) { updateContent(state, inputs.large, true); });
    add("findInPage/the/corpus", findThe);
    const LongWordInputs& longWord = longWordInputs();
    add("laidOutAndDrawn/longWord/1MB", [&](benchmark::State& state) { laidOutAndDrawn(state, longWord.word); });
    add("laidOutAndDrawn/paragraphs/1MB",
        [&](benchmark::State& state) { laidOutAndDrawn(state, longWord.paragraphs); });

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    highlightedPage.reset();
    plainPage.reset();
    return 0;
}
