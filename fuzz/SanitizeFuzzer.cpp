// libFuzzer target: any bytes through the sanitiser must neither crash nor hang, and its output
// must hold the properties of render_checks::checkSanitize.

#include "fuzz/RenderChecks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inkwarden::render_checks::checkSanitize(std::string(reinterpret_cast<const char*>(data), size)).empty()) {
        std::abort();
    }
    return 0;
}
