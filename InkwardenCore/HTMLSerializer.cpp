#include "InkwardenCore/HTMLSerializer.h"

#include "InkwardenCore/HTMLFragment.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace inkwarden {

namespace {

// Elements that have no end tag and no content.
bool isVoid(std::string_view name) {
    static constexpr std::array<std::string_view, 18> kVoidElements{
        "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
        "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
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
    return name == "style" || name == "script" || name == "xmp" || name == "iframe" || name == "noembed"
           || name == "noframes" || name == "plaintext";
}

enum class EscapeMode { text, attribute };

// A literal carriage return reads as a line feed, and some other code points as U+FFFD; a
// character reference can still produce them, so they are written as one.
bool needsNumericReference(char32_t c) { return c == '\r' || isReplacedOnInput(c); }

// The code point of the well-formed UTF-8 sequence at text[i] and its length; {U+FFFD, 1} for a
// byte that starts none (text from the parser is always well formed).
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) return {0xFFFD, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
    return {c, length};
}

// Bytes that start a character that may need escaping: the ASCII ones written as references, the
// lead bytes of U+0080 to U+00BF (C2), of U+F000 to U+FFFF (EF) and of the supplementary planes.
constexpr std::array<bool, 256> kMayNeedEscaping = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte) table[byte] = byte != '\t' && byte != '\n' && byte != '\f';
    for (const unsigned char byte : {'&', '<', '>', '"', '\x7F', '\xC2', '\xEF'}) table[byte] = true;
    for (int byte = 0xF0; byte < 0x100; ++byte) table[byte] = true;
    return table;
}();

void appendEscaped(std::string& output, std::string_view text, EscapeMode mode) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!kMayNeedEscaping[static_cast<unsigned char>(text[i])]) {
            ++i;
            continue;
        }
        const auto [c, length] = decodeAt(text, i);
        std::string_view replacement;
        std::string reference;
        if (c == '&') {
            replacement = "&amp;";
        } else if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '"' && mode == EscapeMode::attribute) {
            replacement = "&quot;";
        } else if (c == 0xA0) {
            replacement = "&nbsp;";
        } else if (needsNumericReference(c)) {
            reference = "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
            replacement = reference;
        }
        if (!replacement.empty()) {
            output.append(text, copied, i - copied);
            output += replacement;
            copied = i + length;
        }
        i += length;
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
            case HTMLNodeType::element: break;
        }
        appendStartTag(output, node);
        if (node.ns == HTMLNamespace::html && isVoid(node.name)) return false;
        if (node.ns == HTMLNamespace::html && node.name == "plaintext") afterPlaintext = true;
        // A parser drops a line feed right after these start tags, so a leading one is doubled.
        if (node.ns == HTMLNamespace::html && (node.name == "pre" || node.name == "textarea" || node.name == "listing")
            && node.firstChild && node.firstChild->type == HTMLNodeType::text
            && node.firstChild->data.starts_with('\n')) {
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

void HTMLSerializer::appendChildren(const HTMLNode& node, std::string& output) { Writer(output).writeChildren(node); }

}  // namespace inkwarden

namespace inkwarden {

void HTMLSerializer::appendEscapedText(std::string& output, std::string_view text) {
    appendEscaped(output, text, EscapeMode::text);
}

void HTMLSerializer::appendEscapedAttributeValue(std::string& output, std::string_view value) {
    appendEscaped(output, value, EscapeMode::attribute);
}

}  // namespace inkwarden
