#pragma once

#include <cmark-gfm.h>

#include <memory>
#include <string_view>

namespace inkwarden {

struct MarkdownTreeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

// A parsed document; freeing the root frees the whole tree.
using MarkdownTree = std::unique_ptr<cmark_node, MarkdownTreeDeleter>;

// The node kinds the renderer distinguishes; everything else is `other`.
enum class MarkdownNodeKind {
    document, blockQuote, bulletList, orderedList, item, codeBlock, htmlBlock, paragraph, heading,
    thematicBreak, text, softBreak, lineBreak, code, htmlInline, emphasis, strong, link, image,
    strikethrough, table, tableRow, tableCell, other,
};

// The cmark-gfm side of the renderer: the parse settings and the extension node kinds.
class MarkdownSyntax {
public:
    // Parses text with smart punctuation and source positions on, and the table, strikethrough and
    // tasklist extensions attached (no autolink, no tag filter, no footnotes, no hard breaks).
    static MarkdownTree parse(std::string_view text);

    // The node's kind in the renderer's terms, extension kinds included.
    static MarkdownNodeKind kind(cmark_node* node);
    // True for a list item written with a "[ ]" or "[x]" task marker.
    static bool isTaskItem(cmark_node* node);
};

}  // namespace inkwarden
