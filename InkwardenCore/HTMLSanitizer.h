#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// Makes one raw HTML snippet from a Markdown document safe to show: removes script-capable
// elements, comments and event handlers, reduces URL attributes to allowed schemes, and keeps
// srcset on images and picture sources only when every candidate in it is an allowed image URL.
// Stateless; callable from any thread.
class HTMLSanitizer {
public:
    // The sanitised serialisation of html parsed as a body fragment; "" for empty input or when
    // the snippet cannot be processed.
    static std::string sanitize(std::string_view html);
    // The same result as sanitize, always through the full parse (sanitize takes a shortcut for
    // common simple snippets).
    static std::string sanitizeByParsing(std::string_view html);

    // The value to keep for an attribute named name (lower case) with value on the HTML element
    // named element (lower case), or nullopt when the attribute is removed (event handlers, srcset
    // elsewhere than on img and source or with a candidate not allowed as src, names that markup
    // cannot write back).
    static std::optional<std::string_view> keptAttributeValue(std::string_view element, std::string_view name,
                                                              std::string_view value);
    // True when every image candidate of the srcset value (a URL with optional width or density
    // descriptors, candidates separated by commas) has a URL that sanitizeURL keeps as written for
    // src, with descriptors of letters, digits, ".", "+" and "-" only, and there is at least one.
    static bool isSafeSrcset(std::string_view value);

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
