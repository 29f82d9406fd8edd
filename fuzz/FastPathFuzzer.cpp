// libFuzzer target, differential: every input the sanitiser's shortcut for simple snippets accepts
// must give exactly the bytes of the full parse. Inputs it declines are fine; the full path has
// its own target.

#include "InkwardenCore/HTMLFastPath.h"
#include "InkwardenCore/HTMLSanitizer.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> fast = inkwarden::HTMLFastPath::sanitize(input);
    if (fast && *fast != inkwarden::HTMLSanitizer::sanitizeByParsing(input)) std::abort();
    return 0;
}
