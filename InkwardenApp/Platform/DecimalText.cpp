#include "InkwardenApp/Platform/DecimalText.h"

#include <charconv>

namespace inkwarden {

std::string decimalText(double value, int decimals) {
    // Wide enough for the largest double written in full (309 digits) and its decimals.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "nan";
    return std::string(buffer, result.ptr);
}

}  // namespace inkwarden
