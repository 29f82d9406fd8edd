#include "InkwardenCore/MarkdownRenderer.h"

#include "InkwardenCore/HTMLEscaping.h"
#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/HeadingID.h"
#include "InkwardenCore/LongWords.h"
#include "InkwardenCore/MarkdownSyntax.h"

#include <cmark-gfm-core-extensions.h>

#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace inkwarden {

namespace {

using namespace std::string_view_literals;
using Kind = MarkdownNodeKind;

std::string_view literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? std::string_view(text) : std::string_view();
}

std::string_view url(cmark_node* node) {
    const char* text = cmark_node_get_url(node);
    return text ? std::string_view(text) : std::string_view();
}

std::string_view title(cmark_node* node) {
    const char* text = cmark_node_get_title(node);
    return text ? std::string_view(text) : std::string_view();
}

void appendNumber(std::string& out, long long value) {
    char digits[24];
    auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, end);
}

// The text of a node's children as a reader sees it, for heading ids and image alt text: code
// spans keep their backticks, raw HTML its tag text, and line breaks become a space or a line feed.
void appendPlainText(std::string& out, cmark_node* root) {
    cmark_iter* iter = cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER) continue;
        cmark_node* node = cmark_iter_get_node(iter);
        switch (MarkdownSyntax::kind(node)) {
            case Kind::text:
            case Kind::htmlInline: out.append(literal(node)); break;
            case Kind::code:
                out.push_back('`');
                out.append(literal(node));
                out.push_back('`');
                break;
            case Kind::softBreak: out.push_back(' '); break;
            case Kind::lineBreak: out.push_back('\n'); break;
            default: break;
        }
    }
    cmark_iter_free(iter);
}

// One pass over the tree with cmark's iterator, writing every node's HTML into one buffer on its
// enter and exit events. Nothing recurses, so nesting depth costs no stack: a hundred thousand
// nested block quotes render like any other document.
class FragmentWriter {
public:
    explicit FragmentWriter(std::string& out) : out_(out) {}

    void write(cmark_node* document) {
        cmark_iter* iter = cmark_iter_new(document);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iter);
            if (event == CMARK_EVENT_ENTER) {
                enter(node, iter, document);
            } else {
                exit(node);
            }
        }
        cmark_iter_free(iter);
    }

private:
    struct TableState {
        const uint8_t* alignments;
        uint16_t columns;
        uint16_t cell = 0;
        bool inHead = false;
        bool hasBody = false;
    };

    void enter(cmark_node* node, cmark_iter* iter, cmark_node* document) {
        // Top-level blocks are joined with a line feed; each ends in one, so an empty line separates them.
        if (cmark_node_parent(node) == document && cmark_node_previous(node)) out_.push_back('\n');

        switch (MarkdownSyntax::kind(node)) {
            case Kind::blockQuote: out_.append("<blockquote>\n"sv); break;
            case Kind::bulletList: out_.append("<ul>\n"sv); break;
            case Kind::orderedList: enterOrderedList(node); break;
            case Kind::item: enterItem(node); break;
            case Kind::codeBlock: writeCodeBlock(node); break;
            case Kind::htmlBlock:
            case Kind::htmlInline: writeSanitized(literal(node)); break;
            case Kind::paragraph: out_.append("<p>"sv); break;
            case Kind::heading: enterHeading(node); break;
            case Kind::thematicBreak: out_.append("<hr>\n"sv); break;
            case Kind::text: LongWords::appendEscapedText(out_, literal(node)); break;
            case Kind::softBreak: out_.push_back('\n'); break;
            case Kind::lineBreak: out_.append("<br>\n"sv); break;
            case Kind::code:
                out_.append("<code>"sv);
                LongWords::appendEscapedText(out_, literal(node));
                out_.append("</code>"sv);
                break;
            case Kind::emphasis: out_.append("<em>"sv); break;
            case Kind::strong: out_.append("<strong>"sv); break;
            case Kind::strikethrough: out_.append("<del>"sv); break;
            case Kind::link: enterLink(node); break;
            case Kind::image:
                writeImage(node);
                // The children only supply the alt text, which is written already.
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                break;
            case Kind::table: enterTable(node); break;
            case Kind::tableRow: enterTableRow(node); break;
            case Kind::tableCell: enterTableCell(); break;
            case Kind::document:
            case Kind::other: break;
        }
    }

    void exit(cmark_node* node) {
        switch (MarkdownSyntax::kind(node)) {
            case Kind::blockQuote: out_.append("</blockquote>\n"sv); break;
            case Kind::bulletList: out_.append("</ul>\n"sv); break;
            case Kind::orderedList: out_.append("</ol>\n"sv); break;
            case Kind::item: exitItem(node); break;
            case Kind::paragraph: out_.append("</p>\n"sv); break;
            case Kind::heading:
                out_.append("</h"sv);
                appendNumber(out_, cmark_node_get_heading_level(node));
                out_.append(">\n"sv);
                break;
            case Kind::emphasis: out_.append("</em>"sv); break;
            case Kind::strong: out_.append("</strong>"sv); break;
            case Kind::strikethrough: out_.append("</del>"sv); break;
            case Kind::link: out_.append("</a>"sv); break;
            case Kind::table: exitTable(); break;
            case Kind::tableRow: exitTableRow(); break;
            case Kind::tableCell: out_.append(tables_.back().inHead ? "</th>\n" : "</td>\n"); break;
            default: break;
        }
    }

    // Documents repeat the same short snippets ("</a>", "<br>", a badge) hundreds of times, and each
    // costs a full HTML parse; sanitising is a pure function, so one parse per distinct snippet and
    // render serves. Long snippets are rarely repeated and would only fill the memo.
    void writeSanitized(std::string_view html) {
        constexpr std::size_t longestRemembered = 256;
        if (html.size() > longestRemembered) {
            out_.append(HTMLSanitizer::sanitize(html));
            return;
        }
        auto [entry, isNew] = sanitizedSnippets_.try_emplace(html);
        if (isNew) entry->second = HTMLSanitizer::sanitize(html);
        out_.append(entry->second);
    }

    void enterOrderedList(cmark_node* node) {
        const int start = cmark_node_get_list_start(node);
        if (start == 1) {
            out_.append("<ol>\n"sv);
            return;
        }
        out_.append("<ol start=\""sv);
        appendNumber(out_, static_cast<unsigned>(start));
        out_.append("\">\n"sv);
    }

    void enterItem(cmark_node* node) {
        if (!MarkdownSyntax::isTaskItem(node)) {
            out_.append("<li>"sv);
            return;
        }
        out_.append(cmark_gfm_extensions_get_tasklist_item_checked(node)
                        ? "<li class=\"task-list-item\"><input type=\"checkbox\" checked disabled> "
                        : "<li class=\"task-list-item\"><input type=\"checkbox\" disabled> ");
        taskContentStarts_.push_back(out_.size());
    }

    void exitItem(cmark_node* node) {
        if (MarkdownSyntax::isTaskItem(node)) {
            // The checkbox takes the place of the first paragraph's opening tag.
            const std::size_t start = taskContentStarts_.back();
            taskContentStarts_.pop_back();
            if (out_.compare(start, 3, "<p>") == 0) out_.erase(start, 3);
        }
        out_.append("</li>\n"sv);
    }

    void writeCodeBlock(cmark_node* node) {
        const char* info = cmark_node_get_fence_info(node);
        if (info && *info) {
            out_.append("<pre><code class=\"language-"sv);
            appendEscapedHTML(out_, info);
            out_.append("\">"sv);
        } else {
            out_.append("<pre><code>"sv);
        }
        appendEscapedHTML(out_, literal(node));
        out_.append("</code></pre>\n"sv);
    }

    void enterHeading(cmark_node* node) {
        plainText_.clear();
        appendPlainText(plainText_, node);
        out_.append("<h"sv);
        appendNumber(out_, cmark_node_get_heading_level(node));
        out_.append(" id=\""sv);
        headingIDs_.append(out_, plainText_);
        out_.append("\">"sv);
    }

    void appendTitlePart(cmark_node* node) {
        const std::string_view text = title(node);
        if (text.empty()) return;
        out_.append(" title=\""sv);
        appendEscapedHTML(out_, text);
        out_.push_back('"');
    }

    void enterLink(cmark_node* node) {
        out_.append("<a href=\""sv);
        appendEscapedHTML(out_, url(node));
        out_.push_back('"');
        appendTitlePart(node);
        out_.append(" target=\"_blank\" rel=\"noopener\">"sv);
    }

    void writeImage(cmark_node* node) {
        plainText_.clear();
        appendPlainText(plainText_, node);
        out_.append("<img src=\""sv);
        appendEscapedHTML(out_, url(node));
        out_.append("\" alt=\""sv);
        appendEscapedHTML(out_, plainText_);
        out_.push_back('"');
        appendTitlePart(node);
        out_.append(" loading=\"lazy\">"sv);
    }

    void enterTable(cmark_node* node) {
        tables_.push_back(
            {cmark_gfm_extensions_get_table_alignments(node), cmark_gfm_extensions_get_table_columns(node)});
        out_.append("<table>\n<thead>\n<tr>\n"sv);
    }

    void enterTableRow(cmark_node* node) {
        TableState& table = tables_.back();
        table.cell = 0;
        table.inHead = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
        if (table.inHead) return;  // the head row's <tr> opens with the table
        if (!table.hasBody) {
            out_.append("<tbody>\n"sv);
            table.hasBody = true;
        }
        out_.append("<tr>\n"sv);
    }

    void enterTableCell() {
        TableState& table = tables_.back();
        out_.append(table.inHead ? "<th" : "<td");
        if (table.alignments && table.cell < table.columns) {
            switch (table.alignments[table.cell]) {
                case 'l': out_.append(" style=\"text-align:left\""sv); break;
                case 'c': out_.append(" style=\"text-align:center\""sv); break;
                case 'r': out_.append(" style=\"text-align:right\""sv); break;
                default: break;
            }
        }
        out_.push_back('>');
        ++table.cell;
    }

    void exitTableRow() {
        out_.append(tables_.back().inHead ? "</tr>\n</thead>\n" : "</tr>\n");
        tables_.back().inHead = false;
    }

    void exitTable() {
        if (tables_.back().hasBody) out_.append("</tbody>\n"sv);
        out_.append("</table>\n"sv);
        tables_.pop_back();
    }

    std::string& out_;
    HeadingIDBuilder headingIDs_;
    std::string plainText_;
    std::vector<std::size_t> taskContentStarts_;
    std::vector<TableState> tables_;
    // Keys point into the tree's literals, which outlive the writer.
    std::unordered_map<std::string_view, std::string> sanitizedSnippets_;
};

// Tab and the Unicode space separators (general category Zs), as UTF-8 byte sequences.
constexpr std::string_view frontMatterSpaces[] = {
    "\t",     " ",      "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
};

std::size_t spaceLengthAt(std::string_view line, std::size_t at) {
    for (std::string_view space : frontMatterSpaces) {
        if (line.compare(at, space.size(), space) == 0) return space.size();
    }
    return 0;
}

// True when line, trimmed of tabs and space separators at both ends (a CR is not trimmed), is "---".
bool isFenceLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t length = spaceLengthAt(line, at);
        if (length == 0) break;
        at += length;
    }
    if (line.compare(at, 3, "---") != 0) return false;
    at += 3;
    while (at < line.size()) {
        const std::size_t length = spaceLengthAt(line, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

std::string MarkdownRenderer::stripFrontMatter(std::string_view text) {
    if (!text.starts_with("---")) return std::string(text);
    std::size_t lineStart = text.find('\n', 3);
    if (lineStart == std::string_view::npos) return std::string(text);
    ++lineStart;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        const std::size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        if (isFenceLine(text.substr(lineStart, end - lineStart))) {
            return lineEnd == std::string_view::npos ? std::string() : std::string(text.substr(lineEnd + 1));
        }
        if (lineEnd == std::string_view::npos) break;
        lineStart = lineEnd + 1;
    }
    return std::string(text);
}

std::string MarkdownRenderer::render(std::string_view markdown) { return renderKeepingTree(markdown).html; }

RenderedMarkdown MarkdownRenderer::renderKeepingTree(std::string_view markdown) {
    RenderedMarkdown rendered{std::string(), MarkdownSyntax::parse(markdown)};
    if (!rendered.tree) return rendered;
    // Rendered HTML is typically a little longer than its Markdown; one reservation avoids most regrowth.
    rendered.html.reserve(markdown.size() + markdown.size() / 2);
    FragmentWriter(rendered.html).write(rendered.tree.get());
    return rendered;
}

}  // namespace inkwarden
