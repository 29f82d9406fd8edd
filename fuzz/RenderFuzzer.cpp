// libFuzzer target: any bytes through the reader's whole rendering path (decoding, front matter,
// Markdown, sanitiser) must neither crash nor hang, and rendering must be deterministic.

#include "fuzz/RenderChecks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inkwarden::render_checks::checkRender(std::string(reinterpret_cast<const char*>(data), size)).empty()) {
        std::abort();
    }
    return 0;
}
