/*
 * Parses markdown with cmark-gfm using smart punctuation and the table, strikethrough and tasklist
 * extensions. It then walks the node tree and collects the literal text of each HTML block and
 * inline HTML node, in document order.
 */
#include "support/RawHTML.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace inkwarden::test {

std::vector<std::string> rawHTMLOf(const std::string& markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    cmark_node* document = cmark_parser_finish(parser);
    std::vector<std::string> snippets;
    cmark_iter* iterator = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iterator)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iterator);
        const cmark_node_type type = cmark_node_get_type(node);
        // Only enter events are taken, so each node is collected once.
        if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE)) {
            snippets.emplace_back(cmark_node_get_literal(node));
        }
    }
    // The iterator, the document and the parser are each freed after the snippets have been copied
    // into std::string.
    cmark_iter_free(iterator);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return snippets;
}

}  // namespace inkwarden::test
