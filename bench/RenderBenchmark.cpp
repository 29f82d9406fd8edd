// Rendering throughput over real documents: our pipeline (front matter, parse, walk, sanitiser,
// with GitHub's additions) against cmark-gfm's own HTML renderer and against cmark-gfm's parse
// alone, in one process. Both sides parse with the autolink extension and footnotes on.
//
//   render-bench                 the benchmark table, then MB/s and time ratios per input
//   render-bench --peak-memory   peak memory of one pipeline run over the 10 MB input
//   render-bench --once ours|cmark|parse
//                                one run over all.md and nothing else, for instruction counts:
//                                valgrind --tool=callgrind build-release/bin/render-bench --once ours
//
// The corpus is ../shared/corpus/all.md beside the source tree (INKWARDEN_CORPUS_DIR); the 10 MB
// input repeats it and is cut at a line end.

#include "InkwardenCore/MarkdownRenderer.h"
#include "RunTimeReporter.h"
#include "support/Corpus.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

const std::string& corpus() {
    static const std::string text = inkwarden::test::corpusFileOrExit("all.md");
    return text;
}

const std::string& tenMegabytes() {
    static const std::string text = [] {
        constexpr std::size_t target = 10'000'000;
        std::string repeated;
        repeated.reserve(target + corpus().size());
        while (repeated.size() < target) repeated += corpus();
        repeated.resize(repeated.rfind('\n', target) + 1);
        return repeated;
    }();
    return text;
}

const std::string& input(int which) { return which == 0 ? corpus() : tenMegabytes(); }

// The extensions the reader attaches.
constexpr const char* kExtensions[] = {"table", "strikethrough", "tasklist", "autolink"};

void attachExtensions(cmark_parser* parser) {
    for (const char* name : kExtensions) cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
}

// cmark-gfm's parser with the reader's extensions; options as the caller says.
cmark_node* cmarkParse(const std::string& text, int options) {
    cmark_parser* parser = cmark_parser_new(options);
    attachExtensions(parser);
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return document;
}

constexpr int cmarkOptions = CMARK_OPT_SMART | CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;

void ourPipeline(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string html = inkwarden::MarkdownRenderer::renderDocument(text).html;
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The time until the HTML is in hand: the tree is freed outside the timed part, as the render
// service frees it after posting the result.
void ourPipelineUntilHTML(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        inkwarden::RenderedMarkdown rendered = inkwarden::MarkdownRenderer::renderDocument(text);
        benchmark::DoNotOptimize(rendered.html.data());
        state.PauseTiming();
        rendered.tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void cmarkHTML(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(cmarkOptions);
        attachExtensions(parser);
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        char* html = cmark_render_html(document, cmarkOptions, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        free(html);
        cmark_parser_free(parser);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The floor: parsing and freeing the tree, which any renderer on cmark-gfm has to pay.
void cmarkParseOnly(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cmark_node* document = cmarkParse(text, cmarkOptions);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(ourPipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ourPipelineUntilHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(cmarkHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(cmarkParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The table, then throughput and ratios per input: h/b is the time until our HTML is in hand, a/b
// all our CPU including freeing the tree, both against cmark-gfm's whole HTML render (parse,
// render, free); a/c against the parse and free alone.
class RatioReporter : public RunTimeReporter {
public:
    void printRatios() const {
        std::printf("\n%-22s %12s %12s %12s %8s %8s %8s\n", "input", "ours MB/s", "cmark MB/s", "parse MB/s", "h/b",
                    "a/b", "a/c");
        for (int which : {0, 1}) {
            const std::string arg = which == 0 ? "/0" : "/1";
            const double a = seconds("ourPipeline" + arg);
            const double h = seconds("ourPipelineUntilHTML" + arg);
            const double b = seconds("cmarkHTML" + arg);
            const double c = seconds("cmarkParseOnly" + arg);
            const double megabytes = static_cast<double>(input(which).size()) / 1e6;
            std::printf("%-22s %12.1f %12.1f %12.1f %8.3f %8.3f %8.3f\n",
                        which == 0 ? "all.md (2.9 MB)" : "repeated (10 MB)", megabytes / a, megabytes / b,
                        megabytes / c, h / b, a / b, a / c);
        }
    }
};

long kilobytesFromStatus(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
}

int peakMemory() {
    const std::string& text = tenMegabytes();
    const long before = kilobytesFromStatus("VmRSS:");
    // Writing 5 to clear_refs resets the peak resident set size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::string html = inkwarden::MarkdownRenderer::renderDocument(text).html;
    const long peak = kilobytesFromStatus("VmHWM:");
    const double extra = static_cast<double>(peak - before) * 1024.0;
    std::printf("input %.1f MB, output %.1f MB, peak memory above the loaded input %.1f MB = %.1fx the input\n",
                static_cast<double>(text.size()) / 1e6, static_cast<double>(html.size()) / 1e6, extra / 1e6,
                extra / static_cast<double>(text.size()));
    return 0;
}

}  // namespace

// One run of one contender over all.md. Wall time on a shared machine varies by tens of per cent;
// instruction counts under callgrind repeat to a fraction of one.
int runOnce(std::string_view which) {
    const std::string& text = corpus();
    if (which == "ours") {
        std::string html = inkwarden::MarkdownRenderer::renderDocument(text).html;
        return html.empty() ? 1 : 0;
    }
    if (which == "cmark") {
        cmark_parser* parser = cmark_parser_new(cmarkOptions);
        attachExtensions(parser);
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        char* html = cmark_render_html(document, cmarkOptions, cmark_parser_get_syntax_extensions(parser));
        free(html);
        cmark_parser_free(parser);
        cmark_node_free(document);
        return 0;
    }
    if (which == "parse") {
        cmark_node_free(cmarkParse(text, cmarkOptions));
        return 0;
    }
    std::cerr << "render-bench: --once takes ours, cmark or parse\n";
    return 2;
}

int main(int argc, char** argv) {
    cmark_gfm_core_extensions_ensure_registered();
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--peak-memory") return peakMemory();
        if (std::string_view(argv[i]) == "--once" && i + 1 < argc) return runOnce(argv[i + 1]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
