// inkwarden-render-helper: renders Markdown documents for the reader in a process of its own.
//
// The reader starts it with one end of a stream socket as standard input and output and sends it
// documents one at a time (RenderHelperProtocol.h). Rendering here rather than in the reader means
// that a document which takes the parser minutes (wide tables are quadratic in cmark-gfm 0.29) can
// be stopped by killing this process, that the memory a render used goes back to the system with
// it, and that a fault in a parser cannot take the reader down.

#include "InkwardenApp/Model/Rendering/RenderHelperProtocol.h"
#include "InkwardenCore/MarkdownRenderer.h"

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

using namespace inkwarden;

// After a render whose peak resident size passed this (a pathological document: emphasis that
// never closes over megabytes), the helper ends rather than keep the heap that the parse left
// fragmented; a new helper costs a few milliseconds.
constexpr long exitAfterPeakKilobytes = 512 * 1024;
// Above this peak the heap is kept rather than trimmed: the next render of a long document (its
// next save) runs in a third of the time in memory that is already mapped. The pool ends a helper
// that holds such a heap once no render has come for a while, which gives the memory back.
constexpr long largeHeapKilobytes = 64 * 1024;

long processorSecondsUsed() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1;  // rounded up
}

// The kernel sends SIGXCPU, which ends the process, once the render has used limit more seconds
// of processor time than the helper had used before it. Processor time rather than time on the
// clock, so that a busy machine does not make an ordinary document look too slow.
void limitProcessorTime(std::chrono::seconds limit) {
    if (limit.count() <= 0) return;
    rlimit bound{};
    getrlimit(RLIMIT_CPU, &bound);
    bound.rlim_cur = static_cast<rlim_t>(processorSecondsUsed() + limit.count());
    if (bound.rlim_max != RLIM_INFINITY && bound.rlim_cur > bound.rlim_max) bound.rlim_cur = bound.rlim_max;
    setrlimit(RLIMIT_CPU, &bound);
}

// The peak resident size of this program. Not getrusage's ru_maxrss: that one keeps the peak of the
// process before it ran this program, which is the whole reader when the reader spawned it.
long peakResidentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return 0;
    long kilobytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes;
}

void prepareProcess() {
    // Ends with the reader even when the reader is killed in the middle of a render.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A render stopped for its time must not leave core files behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXCPU, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s (started by the reader, which talks to it on standard input)\n", argv[0]);
        return 2;
    }
    prepareProcess();
    for (;;) {
        auto request = readRenderHelperRequest(STDIN_FILENO);
        if (!request) return 0;  // the reader closed the connection or went away
        limitProcessorTime(request->cpuLimit);
        // The reply goes out before the parse tree is freed, which takes a tenth of the render; a
        // helper that ends after its reply never frees it at all.
        RenderedMarkdown rendered = MarkdownRenderer::renderDocument(request->text);
        RenderHelperReply reply;
        reply.html = std::move(rendered.html);
        request.reset();
        const long peak = peakResidentKilobytes();
        reply.exiting = peak > exitAfterPeakKilobytes;
        reply.holdsLargeHeap = peak > largeHeapKilobytes;
        if (!writeRenderHelperReply(STDOUT_FILENO, reply)) return 0;
        if (reply.exiting) return 0;
        rendered.tree.reset();
        if (!reply.holdsLargeHeap) malloc_trim(0);
    }
}
