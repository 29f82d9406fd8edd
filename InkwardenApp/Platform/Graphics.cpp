/*
 * Reports whether the devices directory holds any entry named with the "renderD" prefix.
 */
#include "InkwardenApp/Platform/Graphics.h"

#include <system_error>

namespace inkwarden {

bool hasGPURenderNode(const std::filesystem::path& devices) {
    std::error_code error;
    // A missing or unreadable directory sets error and yields no entries, so the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace inkwarden
