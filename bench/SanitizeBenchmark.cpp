// Sanitiser cost per raw HTML snippet: HTMLSanitizer::sanitize against gumbo's own parse of the
// same snippet (default allocator, freed with gumbo_destroy_output), in one process, for a
// badge-sized snippet and for every raw HTML node of ../shared/corpus/all.md.
//
//   sanitize-bench   the benchmark table, then microseconds per snippet and the ratio to gumbo

#include "InkwardenCore/HTMLSanitizer.h"
#include "RunTimeReporter.h"
#include "support/Corpus.h"
#include "support/RawHTML.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string>& badge() {
    static const std::vector<std::string> snippets{R"(<img src="https://img.shields.io/npm/v/x.svg" alt="npm">)"};
    return snippets;
}

const std::vector<std::string>& input(int which) {
    static const std::vector<std::string> corpus =
        inkwarden::test::rawHTMLOf(inkwarden::test::corpusFileOrExit("all.md"));
    return which == 0 ? badge() : corpus;
}

std::size_t totalBytes(const std::vector<std::string>& snippets) {
    std::size_t bytes = 0;
    for (const std::string& snippet : snippets) bytes += snippet.size();
    return bytes;
}

void sanitize(benchmark::State& state) {
    const std::vector<std::string>& snippets = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& snippet : snippets) {
            std::string html = inkwarden::HTMLSanitizer::sanitize(snippet);
            benchmark::DoNotOptimize(html.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(snippets)));
}

// The baseline: gumbo parsing the snippet as body content and freeing its tree.
void gumboParse(benchmark::State& state) {
    const std::vector<std::string>& snippets = input(static_cast<int>(state.range(0)));
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0;
    for (auto _ : state) {
        for (const std::string& snippet : snippets) {
            GumboOutput* output = gumbo_parse_with_options(&options, snippet.data(), snippet.size());
            benchmark::DoNotOptimize(output);
            gumbo_destroy_output(&options, output);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * totalBytes(snippets)));
}

BENCHMARK(sanitize)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(gumboParse)->Arg(0)->Arg(1)->MinTime(1.0);

// The table, then the time per snippet and its ratio to gumbo's per input.
class RatioReporter : public RunTimeReporter {
public:
    void printRatios() const {
        std::printf("\n%-28s %10s %16s %16s %8s\n", "input", "snippets", "sanitize us/each", "gumbo us/each", "ratio");
        for (int which : {0, 1}) {
            const std::string arg = which == 0 ? "/0" : "/1";
            const double count = static_cast<double>(input(which).size());
            const double ours = seconds("sanitize" + arg) / count * 1e6;
            const double gumbo = seconds("gumboParse" + arg) / count * 1e6;
            std::printf("%-28s %10zu %16.2f %16.2f %8.2f\n", which == 0 ? "badge" : "corpus raw HTML nodes",
                        input(which).size(), ours, gumbo, ours / gumbo);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    return 0;
}
