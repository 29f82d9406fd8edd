#include "InkwardenCore/HTMLSerializer.h"

#include "InkwardenCore/HTMLFragment.h"

#include <array>
#include <string_view>

namespace inkwarden {

namespace {

// Elements that have no end tag and no content.
bool isVoid(std::string_view name) {
    static constexpr std::array<std::string_view, 18> kVoidElements{
        "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
        "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
    for (std::string_view candidate : kVoidElements) {
        if (candidate == name) return true;
    }
    return false;
}

// Elements whose text a parser reads literally. noscript is not among them: fragments are parsed
// with scripting off, where its content is ordinary markup and its text is escaped.
bool hasRawTextContent(const HTMLNode& element) {
    if (element.type != HTMLNodeType::element || element.ns != HTMLNamespace::html) return false;
    const std::string_view name = element.name;
    return name == "style" || name == "script" || name == "xmp" || name == "iframe" ||
           name == "noembed" || name == "noframes" || name == "plaintext";
}

enum class EscapeMode { text, attribute };

void appendEscaped(std::string& output, std::string_view text, EscapeMode mode) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement;
        std::size_t length = 1;
        switch (text[i]) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '\r': replacement = "&#13;"; break;
        case '"':
            if (mode == EscapeMode::attribute) replacement = "&quot;";
            break;
        case '\xC2':
            if (i + 1 < text.size() && text[i + 1] == '\xA0') {
                replacement = "&nbsp;";
                length = 2;
            }
            break;
        default:
            break;
        }
        if (replacement.empty()) continue;
        output.append(text, copied, i - copied);
        output += replacement;
        i += length - 1;
        copied = i + 1;
    }
    output.append(text, copied, std::string_view::npos);
}

void appendStartTag(std::string& output, const HTMLNode& element) {
    output += '<';
    output += element.name;
    for (const HTMLAttribute& attribute : element.attributes) {
        output += ' ';
        output += attribute.name;
        output += "=\"";
        appendEscaped(output, attribute.value, EscapeMode::attribute);
        output += '"';
    }
    output += '>';
}

class Writer {
public:
    explicit Writer(std::string& target) : output(target) {}

    void writeChildren(const HTMLNode& root) {
        const HTMLNode* node = root.firstChild;
        while (node) {
            if (enter(*node)) {
                node = node->firstChild;
                continue;
            }
            // Leave node and every ancestor whose last child it was, up to root.
            while (node != &root) {
                if (node->nextSibling) {
                    node = node->nextSibling;
                    break;
                }
                node = node->parent;
                if (node == &root || !node) {
                    node = nullptr;
                    break;
                }
                endTag(*node);
            }
        }
    }

private:
    std::string& output;
    bool afterPlaintext = false;

    // Writes node's start (its whole serialisation when it has no children to visit); true when
    // its children are to be visited next.
    bool enter(const HTMLNode& node) {
        switch (node.type) {
        case HTMLNodeType::text:
            if (node.parent && hasRawTextContent(*node.parent)) {
                output += node.data;
            } else {
                appendEscaped(output, node.data, EscapeMode::text);
            }
            return false;
        case HTMLNodeType::comment:
            output += "<!--";
            output += node.data;
            output += "-->";
            return false;
        case HTMLNodeType::element:
            break;
        }
        appendStartTag(output, node);
        if (node.ns == HTMLNamespace::html && isVoid(node.name)) return false;
        if (node.ns == HTMLNamespace::html && node.name == "plaintext") afterPlaintext = true;
        // A parser drops a line feed right after these start tags, so a leading one is doubled.
        if (node.ns == HTMLNamespace::html &&
            (node.name == "pre" || node.name == "textarea" || node.name == "listing") &&
            node.firstChild && node.firstChild->type == HTMLNodeType::text &&
            node.firstChild->data.starts_with('\n')) {
            output += '\n';
        }
        if (node.firstChild) return true;
        endTag(node);
        return false;
    }

    void endTag(const HTMLNode& element) {
        if (afterPlaintext) return;
        output += "</";
        output += element.name;
        output += '>';
    }
};

}  // namespace

std::string HTMLSerializer::serializeChildren(const HTMLNode& node) {
    std::string output;
    appendChildren(node, output);
    return output;
}

void HTMLSerializer::appendChildren(const HTMLNode& node, std::string& output) {
    Writer(output).writeChildren(node);
}

}  // namespace inkwarden
