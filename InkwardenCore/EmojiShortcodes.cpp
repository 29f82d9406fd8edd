#include "InkwardenCore/EmojiShortcodes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace inkwarden {

namespace {

struct EmojiEntry {
    std::string_view name;
    std::string_view emoji;
};

#include "InkwardenCore/EmojiTable.inc"

// The longest name in the list is 40 characters; a longer run between colons is no shortcode and
// is not looked up.
constexpr std::size_t kLongestName = 64;

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

}  // namespace

std::optional<std::string_view> EmojiShortcodes::find(std::string_view name) {
    const auto* end = std::end(kEmojiTable);
    const auto* entry =
        std::lower_bound(std::begin(kEmojiTable), end, name, [](const EmojiEntry& e, std::string_view n) {
            return e.name < n;
        });
    if (entry == end || entry->name != name) return std::nullopt;
    return entry->emoji;
}

bool EmojiShortcodes::replace(std::string& out, std::string_view text) {
    std::size_t copied = 0;  // text before this offset is in out already
    bool replaced = false;
    std::size_t colon = text.find(':');
    while (colon != std::string_view::npos) {
        std::size_t end = colon + 1;
        while (end < text.size() && end - colon <= kLongestName && isNameCharacter(text[end])) ++end;
        if (end == text.size()) break;
        if (text[end] != ':') {
            colon = text.find(':', end);
            continue;
        }
        const std::optional<std::string_view> emoji = EmojiShortcodes::find(text.substr(colon + 1, end - colon - 1));
        if (!emoji) {
            // The closing colon may open the next shortcode: "a:b:tada:".
            colon = end;
            continue;
        }
        if (!replaced) out.reserve(out.size() + text.size());
        out.append(text.substr(copied, colon - copied));
        out.append(*emoji);
        replaced = true;
        copied = end + 1;
        colon = text.find(':', copied);
    }
    if (replaced) out.append(text.substr(copied));
    return replaced;
}

}  // namespace inkwarden
