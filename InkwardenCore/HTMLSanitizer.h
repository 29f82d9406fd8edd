#pragma once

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
};

}  // namespace inkwarden
