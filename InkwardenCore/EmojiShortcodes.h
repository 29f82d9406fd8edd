#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// GitHub's emoji shortcodes (":tada:"), from the gemoji package's list of names. Stateless;
// callable from any thread.
class EmojiShortcodes {
public:
    // The emoji named name (without colons), or nullopt for a name not in the list.
    static std::optional<std::string_view> find(std::string_view name);
    // text with every ":name:" of a listed name replaced by its emoji; other colons stay as
    // written. Returns false, leaving out untouched, when text has no shortcode.
    static bool replace(std::string& out, std::string_view text);
};

}  // namespace inkwarden
