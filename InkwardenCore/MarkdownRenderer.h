#pragma once

#include <string>
#include <string_view>

namespace inkwarden {

// Turns Markdown text into the HTML fragment shown inside the page's article element: CommonMark
// with GitHub tables, strikethrough and task lists, every node kind mapped to fixed HTML, headings
// with ids, and raw HTML passed through HTMLSanitizer. Stateless; callable from any thread.
class MarkdownRenderer {
public:
    // Removes a leading metadata block fenced by lines of three hyphens; text without a complete
    // block comes back unchanged.
    static std::string stripFrontMatter(std::string_view text);
    // Parses markdown and returns its HTML fragment; an empty document gives "".
    static std::string render(std::string_view markdown);
};

}  // namespace inkwarden
