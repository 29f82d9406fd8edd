// Document loading, measured in one process:
//   - a cache hit of the render service against a full render of the same 1 MB document (the
//     file's time is moved between full renders, so its fingerprint changes and it is rendered
//     again), and, as a reference for the read itself, plain reads against a mapping;
//   - the full render of a 20 KB README (eslint's) in a helper process, as the reader does it,
//     against the same render in this process: the cost of isolating renders on the
//     save-to-repaint path of an ordinary document;
//   - from the end of a save to the watcher's onChange on the real GLib main loop, for each save
//     pattern the watcher follows, as the median of 20 saves, against the 0.1 s debounce.
//
//   service-bench                      everything, then the ratio and the margins over the debounce
//   service-bench --benchmark_filter=Render    the render service only
//
// The 1 MB document is the first megabyte of ../shared/corpus/all.md, cut at a line end.

#include "InkwardenApp/Model/Files/FileWatcher.h"
#include "InkwardenApp/Model/Rendering/DocumentRenderService.h"
#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenCore/TextDecoding.h"

#include "support/Corpus.h"
#include "support/MainLoop.h"
#include "support/SavePatterns.h"
#include "support/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace inkwarden;
using namespace std::chrono_literals;

const test::TemporaryDirectory& workDirectory() {
    static const test::TemporaryDirectory directory;
    return directory;
}

// The first megabyte of the corpus, cut at a line end, as a file.
const fs::path& megabyteDocument() {
    static const fs::path path = [] {
        std::string text = test::corpusFileOrExit("all.md");
        text.resize(text.rfind('\n', 1'000'000) + 1);
        const fs::path file = workDirectory() / "megabyte.md";
        test::writeFile(file, text);
        return file;
    }();
    return path;
}

// Renders path through service and waits for the answer. The work happens on the service's thread,
// so these benchmarks count real time.
void renderAndWait(DocumentRenderService& service, VirtualScheduler& scheduler, const fs::path& path) {
    std::optional<DocumentRenderResult> answer;
    const auto request =
        service.render(path, 10'000'000, [&](DocumentRenderResult result) { answer = std::move(result); });
    scheduler.runUntil([&] { return answer.has_value(); });
    if (!answer || !answer->isSuccess()) {
        std::cerr << "service-bench: rendering " << path << " failed\n";
        std::exit(1);
    }
    benchmark::DoNotOptimize(answer->document().html.str().data());
}

// A corpus README as a file.
const fs::path& readmeDocument() {
    static const fs::path path = [] {
        const std::string text = test::corpusFileOrExit("docs/eslint/README.md");
        const fs::path file = workDirectory() / "README.md";
        test::writeFile(file, text);
        return file;
    }();
    return path;
}

// Full renders of path, one per iteration: the file's time moves before each, so its fingerprint
// changes and the cached rendering no longer counts.
void renderEveryTimeAnew(benchmark::State& state, DocumentRenderService& service, VirtualScheduler& scheduler,
                         const fs::path& path) {
    struct timespec time {};
    clock_gettime(CLOCK_REALTIME, &time);
    for (auto _ : state) {
        state.PauseTiming();
        // One microsecond, because a double of seconds since 1970 resolves about a quarter of one.
        time.tv_nsec += 1000;
        if (time.tv_nsec >= 1'000'000'000) {
            time.tv_nsec -= 1'000'000'000;
            time.tv_sec += 1;
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, time};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        state.ResumeTiming();
        renderAndWait(service, scheduler, path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

void BM_RenderFull(benchmark::State& state) {
    VirtualScheduler scheduler;
    DocumentRenderService service(scheduler);
    renderEveryTimeAnew(state, service, scheduler, megabyteDocument());
}
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderReadmeInHelper(benchmark::State& state) {
    const auto helper = RenderHelperPool::locateHelper();
    if (!helper) {
        state.SkipWithError("inkwarden-render-helper is not beside the benchmark");
        return;
    }
    VirtualScheduler scheduler;
    DocumentRenderService service(scheduler,
                                  std::make_unique<RenderHelperPool>(RenderHelperPool::Options{.executable = *helper}));
    renderEveryTimeAnew(state, service, scheduler, readmeDocument());
}
BENCHMARK(BM_RenderReadmeInHelper)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RenderReadmeInProcess(benchmark::State& state) {
    VirtualScheduler scheduler;
    DocumentRenderService service(scheduler, DocumentRenderService::renderMarkdownDocument);
    renderEveryTimeAnew(state, service, scheduler, readmeDocument());
}
BENCHMARK(BM_RenderReadmeInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RenderCacheHit(benchmark::State& state) {
    VirtualScheduler scheduler;
    DocumentRenderService service(scheduler);
    const fs::path& path = megabyteDocument();
    renderAndWait(service, scheduler, path);
    for (auto _ : state) renderAndWait(service, scheduler, path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(BM_RenderCacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read of a document into its text, as the service does it: one pread into the string.
void BM_ReadDocumentWithRead(benchmark::State& state) {
    const fs::path& path = megabyteDocument();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        fstat(fd, &status);
        std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
        close(fd);
        bytes.resize(static_cast<std::size_t>(got));
        const std::string text = decodeDocumentText(std::move(bytes));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadDocumentWithRead)->Unit(benchmark::kMicrosecond);

// The same through a mapping copied into the string, for comparison.
void BM_ReadDocumentWithMapping(benchmark::State& state) {
    const fs::path& path = megabyteDocument();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        fstat(fd, &status);
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        std::string bytes(static_cast<const char*>(mapping), size);
        munmap(mapping, size);
        const std::string text = decodeDocumentText(std::move(bytes));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReadDocumentWithMapping)->Unit(benchmark::kMicrosecond);

// One save per iteration; the time from the end of the save to onChange.
void BM_SaveToChange(benchmark::State& state, const test::SavePattern& pattern) {
    test::TemporaryDirectory directory;
    const fs::path document = directory / "doc.md";
    test::writeFile(document, "# one\n\ntext\n");
    std::optional<std::chrono::steady_clock::time_point> changedAt;
    const auto watcher = FileWatcher::create(document, [&] { changedAt = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        changedAt.reset();
        pattern.save(directory.path());
        const auto savedAt = std::chrono::steady_clock::now();
        if (!test::iterateMainLoopUntil([&] { return changedAt.has_value(); }, 5000ms)) {
            state.SkipWithError("no onChange within 5 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*changedAt - savedAt).count());
        // Let the debounce window pass, so the next save starts from a quiet watcher.
        test::iterateMainLoopFor(150ms);
    }
}

// Prints the table as usual and keeps each run's real time (the median of repeated runs) for the
// summary. Real time rather than CPU time as in RunTimeReporter: the service renders on its own
// thread while the benchmark's thread waits, and a save's latency is wall-clock time.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
        }
    }

    std::map<std::string, double> milliseconds;

private:
    static double toMilliseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1;
            case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const auto& pattern : test::savePatterns()) {
        benchmark::RegisterBenchmark((std::string("BM_SaveToChange/") + pattern.name).c_str(), BM_SaveToChange, pattern)
            ->Iterations(1)
            ->Repetitions(20)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ms = reporter.milliseconds;
    std::printf("\n");
    if (ms.count("BM_RenderFull") && ms.count("BM_RenderCacheHit")) {
        std::printf("cache hit / full render of 1 MB: %.3f ms / %.3f ms = %.1f %% (goal: at most 10 %%)\n",
                    ms.at("BM_RenderCacheHit"), ms.at("BM_RenderFull"),
                    100 * ms.at("BM_RenderCacheHit") / ms.at("BM_RenderFull"));
    }
    if (ms.count("BM_RenderReadmeInHelper") && ms.count("BM_RenderReadmeInProcess")) {
        const double helper = ms.at("BM_RenderReadmeInHelper");
        const double inProcess = ms.at("BM_RenderReadmeInProcess");
        std::printf(
            "README 20 KB full render, helper process / in process: %.3f ms / %.3f ms = + %.3f ms "
            "(the pane's save to repaint allows + 50 ms over the debounce in all)\n",
            helper, inProcess, helper - inProcess);
    }
    if (ms.count("BM_ReadDocumentWithRead") && ms.count("BM_ReadDocumentWithMapping")) {
        std::printf("read / mapping of 1 MB into text: %.3f ms / %.3f ms\n", ms.at("BM_ReadDocumentWithRead"),
                    ms.at("BM_ReadDocumentWithMapping"));
    }
    const double debounce = std::chrono::duration<double, std::milli>(FileWatcher::debounceInterval).count();
    for (const auto& [name, value] : ms) {
        if (!name.starts_with("BM_SaveToChange/")) continue;
        std::printf("%-38s median %.1f ms = debounce %.0f ms + %.1f ms (goal: at most + 15 ms)\n", name.c_str(), value,
                    debounce, value - debounce);
    }
    return 0;
}
