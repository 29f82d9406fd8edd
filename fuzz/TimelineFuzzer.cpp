// libFuzzer target: any bytes as the stored timeline ("fileHistory_v3"). Loading must neither crash
// nor throw, and what the timeline then saves must load back as the same entries.

#include "InkwardenApp/Platform/Log.h"
#include "fuzz/StorageChecks.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        inkwarden::Log::setSinkForTesting([](inkwarden::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!inkwarden::storage_checks::checkStoredTimeline(bytes).empty()) std::abort();
    return 0;
}
