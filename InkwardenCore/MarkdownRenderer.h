#pragma once

#include "InkwardenCore/MarkdownSyntax.h"

#include <string>
#include <string_view>

namespace inkwarden {

// A rendered fragment together with the parse tree it was written from. Freeing a large tree
// takes a tenth of the render; a caller that holds on to this value can hand the HTML on first and
// let the tree go afterwards, off the path a reader waits on.
struct RenderedMarkdown {
    std::string html;
    MarkdownTree tree;  // freed with this value, or earlier with tree.reset()
};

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
    // The same fragment as render, with the parse tree still alive.
    static RenderedMarkdown renderKeepingTree(std::string_view markdown);
};

}  // namespace inkwarden
