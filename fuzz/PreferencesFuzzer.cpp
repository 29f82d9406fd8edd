// libFuzzer target: any bytes as the preferences file. Reading must neither crash nor throw; a
// write must leave a file that reads back the written value and every other string value the
// file held, and bytes that did not parse are kept aside rather than lost.

#include "InkwardenApp/Platform/Log.h"
#include "fuzz/StorageChecks.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// A folder in memory where there is one: each input is written, read and replaced, with fsyncs.
fs::path workFolder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path folder = base / ("inkwarden-preferences-fuzz-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        inkwarden::Log::setSinkForTesting([](inkwarden::LogLevel, std::string_view, std::string_view) {});
        return workFolder();
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!inkwarden::storage_checks::checkPreferencesFile(folder, bytes).empty()) std::abort();
    return 0;
}
