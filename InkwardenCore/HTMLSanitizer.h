#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// Makes one raw HTML snippet from a Markdown document safe to show: removes script-capable
// elements, comments, event handlers and srcset, and reduces URL attributes to allowed schemes.
// Stateless; callable from any thread.
class HTMLSanitizer {
public:
    // The sanitised serialisation of html parsed as a body fragment; "" for empty input or when
    // the snippet cannot be processed.
    static std::string sanitize(std::string_view html);
    // The same result as sanitize, always through the full parse (sanitize takes a shortcut for
    // common simple snippets).
    static std::string sanitizeByParsing(std::string_view html);

    // The value to keep for an attribute named name (lower case) with value, or nullopt when the
    // attribute is removed (event handlers, srcset, names that markup cannot write back).
    static std::optional<std::string_view> keptAttributeValue(std::string_view name, std::string_view value);

    // The value to keep for the URL attribute name (lower case): value trimmed of white space when
    // its scheme is allowed for name or it is a relative reference, "#" otherwise. The result
    // views value or a static string.
    static std::string_view sanitizeURL(std::string_view value, std::string_view name);
    // True when value contains a code point below U+0020 or U+007F.
    static bool hasControlCharacter(std::string_view value);
    // The scheme of value as written (letters, digits, "+", "-", "." before the first ":", with no
    // "/", "?" or "#" before it), or nullopt for a relative reference.
    static std::optional<std::string_view> urlScheme(std::string_view value);
};

}  // namespace inkwarden
