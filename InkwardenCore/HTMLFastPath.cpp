#include "InkwardenCore/HTMLFastPath.h"

#include "InkwardenCore/HTMLFragment.h"
#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/HTMLSerializer.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <vector>

namespace inkwarden {

namespace {

// How the tree builder treats an element's start tag in the "in body" insertion mode, narrowed to
// the elements handled here.
enum class ElementRule {
    unhandled,   // anything with rules of its own: tables, lists of definitions, forms, raw text, ...
    ordinary,    // inserted where it stands ("any other start tag", formatting elements)
    anchor,      // a formatting element, but a second one closes the first
    closesP,     // a block that first closes an open p element
    heading,     // closes an open p element and a heading that is the current node
    listItem,    // closes open list items and an open p element
    voidInline,  // inserted and popped at once
    voidBlock,   // hr: closes an open p element, inserted and popped at once
};

struct NamedRule {
    std::string_view name;
    ElementRule rule;
};

constexpr std::array kRules{
    NamedRule{"a", ElementRule::anchor},           NamedRule{"abbr", ElementRule::ordinary},
    NamedRule{"article", ElementRule::closesP},    NamedRule{"aside", ElementRule::closesP},
    NamedRule{"b", ElementRule::ordinary},         NamedRule{"big", ElementRule::ordinary},
    NamedRule{"blockquote", ElementRule::closesP}, NamedRule{"br", ElementRule::voidInline},
    NamedRule{"center", ElementRule::closesP},     NamedRule{"cite", ElementRule::ordinary},
    NamedRule{"code", ElementRule::ordinary},      NamedRule{"del", ElementRule::ordinary},
    NamedRule{"details", ElementRule::closesP},    NamedRule{"dfn", ElementRule::ordinary},
    NamedRule{"div", ElementRule::closesP},        NamedRule{"em", ElementRule::ordinary},
    NamedRule{"figcaption", ElementRule::closesP}, NamedRule{"figure", ElementRule::closesP},
    NamedRule{"footer", ElementRule::closesP},     NamedRule{"h1", ElementRule::heading},
    NamedRule{"h2", ElementRule::heading},         NamedRule{"h3", ElementRule::heading},
    NamedRule{"h4", ElementRule::heading},         NamedRule{"h5", ElementRule::heading},
    NamedRule{"h6", ElementRule::heading},         NamedRule{"header", ElementRule::closesP},
    NamedRule{"hr", ElementRule::voidBlock},       NamedRule{"i", ElementRule::ordinary},
    NamedRule{"img", ElementRule::voidInline},     NamedRule{"ins", ElementRule::ordinary},
    NamedRule{"kbd", ElementRule::ordinary},       NamedRule{"li", ElementRule::listItem},
    NamedRule{"main", ElementRule::closesP},       NamedRule{"mark", ElementRule::ordinary},
    NamedRule{"nav", ElementRule::closesP},        NamedRule{"ol", ElementRule::closesP},
    NamedRule{"p", ElementRule::closesP},          NamedRule{"picture", ElementRule::ordinary},
    NamedRule{"q", ElementRule::ordinary},         NamedRule{"s", ElementRule::ordinary},
    NamedRule{"samp", ElementRule::ordinary},      NamedRule{"section", ElementRule::closesP},
    NamedRule{"small", ElementRule::ordinary},     NamedRule{"source", ElementRule::voidInline},
    NamedRule{"span", ElementRule::ordinary},      NamedRule{"strike", ElementRule::ordinary},
    NamedRule{"strong", ElementRule::ordinary},    NamedRule{"sub", ElementRule::ordinary},
    NamedRule{"summary", ElementRule::closesP},    NamedRule{"sup", ElementRule::ordinary},
    NamedRule{"time", ElementRule::ordinary},      NamedRule{"tt", ElementRule::ordinary},
    NamedRule{"u", ElementRule::ordinary},         NamedRule{"ul", ElementRule::closesP},
    NamedRule{"var", ElementRule::ordinary},
};

// Names the parser has no rule for ("<T>", "<FixCard>") are ordinary elements; every name it knows
// and the table above leaves out has rules this path does not model.
ElementRule ruleFor(std::string_view name) {
    for (const NamedRule& entry : kRules) {
        if (entry.name == name) return entry.rule;
    }
    const GumboTag tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    return tag == GUMBO_TAG_UNKNOWN ? ElementRule::ordinary : ElementRule::unhandled;
}

// Long snippets and deep nesting are left to the full path, whose cost limits then decide; below
// these bounds the parser's work is far from any limit.
constexpr std::size_t kLongestHandled = 8192;
constexpr std::size_t kDeepestHandled = 32;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isASCIIAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// True when text is well-formed UTF-8 holding no NUL, CR, form feed or code point the parser's
// input stream would replace, and no character reference: the parser then keeps it as written.
bool isLiteralText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if (lead == '&' || lead == 0 || lead == '\r' || lead == '\f' || isReplacedOnInput(lead)) return false;
            ++i;
            continue;
        }
        std::size_t length;
        char32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || isReplacedOnInput(c)) return false;
        i += length;
    }
    return true;
}

struct Attribute {
    std::string name;  // lower case
    std::string_view value;
};

class FastSanitizer {
public:
    explicit FastSanitizer(std::string_view html) : in(html) {}

    std::optional<std::string> run() {
        out.reserve(in.size());
        while (at < in.size()) {
            const std::size_t tag = in.find('<', at);
            const std::size_t textEnd = tag == std::string_view::npos ? in.size() : tag;
            if (textEnd > at && !writeText(in.substr(at, textEnd - at))) return std::nullopt;
            at = textEnd;
            if (at == in.size()) break;
            if (!readMarkup()) return std::nullopt;
        }
        while (!open.empty()) writeEndTag();
        return std::move(out);
    }

private:
    struct OpenElement {
        std::string name;
        ElementRule rule;
    };

    bool writeText(std::string_view text) {
        if (!isLiteralText(text)) return false;
        HTMLSerializer::appendEscapedText(out, text);
        return true;
    }

    bool readMarkup() {
        const std::string_view rest = in.substr(at);
        if (rest.starts_with("<!--")) return skipComment();
        if (rest.starts_with("</")) return readEndTag();
        return readStartTag();
    }

    // A comment the tokenizer reads in its plain states: no "--" inside, not opened by "<!-->" or
    // "<!--->", closed by "-->". Comments are removed, so only where it ends matters.
    bool skipComment() {
        const std::size_t start = at + 4;
        const std::size_t dashes = in.find("--", start);
        if (dashes == std::string_view::npos || dashes + 2 >= in.size() || in[dashes + 2] != '>') return false;
        const std::string_view content = in.substr(start, dashes - start);
        if (content.starts_with('>') || content.starts_with("->") || content.ends_with('-')) return false;
        if (content.find('\0') != std::string_view::npos) return false;
        at = dashes + 3;
        return true;
    }

    // A tag name of ASCII letters, digits and hyphens, followed by white space, "/" or ">".
    std::optional<std::string> readName() {
        if (at >= in.size() || !isASCIIAlpha(in[at])) return std::nullopt;
        std::string name;
        while (at < in.size() && (isASCIIAlpha(in[at]) || (in[at] >= '0' && in[at] <= '9') || in[at] == '-')) {
            name.push_back(toLower(in[at++]));
        }
        if (at >= in.size() || !(isSpace(in[at]) || in[at] == '/' || in[at] == '>')) return std::nullopt;
        return name;
    }

    void skipSpaces() {
        while (at < in.size() && isSpace(in[at])) ++at;
    }

    bool readEndTag() {
        at += 2;
        std::optional<std::string> name = readName();
        if (!name) return false;
        skipSpaces();
        if (at >= in.size() || in[at] != '>') return false;
        ++at;
        if (open.empty()) {
            // With nothing open the tree builder ignores an end tag, except these two, which it
            // turns into elements.
            return *name != "p" && *name != "br" && ruleFor(*name) != ElementRule::unhandled;
        }
        if (open.back().name != *name) return false;
        writeEndTag();
        return true;
    }

    void writeEndTag() {
        const OpenElement& element = open.back();
        out += "</";
        out += element.name;
        out += '>';
        open.pop_back();
    }

    bool isOpen(std::string_view name) const {
        return std::any_of(open.begin(), open.end(), [&](const OpenElement& e) { return e.name == name; });
    }

    bool isOpen(ElementRule rule) const {
        return std::any_of(open.begin(), open.end(), [&](const OpenElement& e) { return e.rule == rule; });
    }

    // Whether the tree builder inserts the element as written, with no element closed or moved.
    bool insertsAsWritten(ElementRule rule) const {
        switch (rule) {
            case ElementRule::unhandled: return false;
            case ElementRule::ordinary:
            case ElementRule::voidInline: return true;
            case ElementRule::anchor: return !isOpen("a");
            case ElementRule::closesP:
            case ElementRule::voidBlock: return !isOpen("p");
            case ElementRule::heading: return !isOpen("p") && !isOpen(ElementRule::heading);
            case ElementRule::listItem:
                return !isOpen("p") && !open.empty() && (open.back().name == "ul" || open.back().name == "ol");
        }
        return false;
    }

    bool readStartTag() {
        ++at;
        std::optional<std::string> name = readName();
        if (!name) return false;
        const ElementRule rule = ruleFor(*name);
        if (!insertsAsWritten(rule)) return false;
        std::vector<Attribute> attributes;
        if (!readAttributes(attributes)) return false;
        writeStartTag(*name, attributes);
        if (rule == ElementRule::voidInline || rule == ElementRule::voidBlock) return true;
        // A self-closing flag on other elements is ignored: they stay open.
        if (open.size() == kDeepestHandled) return false;
        open.push_back({std::move(*name), rule});
        return true;
    }

    // Attributes up to and including the tag's ">", each separated by white space, names without
    // non-ASCII bytes, values without character references; a repeated name is left to the full
    // path (the tokenizer keeps the first).
    bool readAttributes(std::vector<Attribute>& attributes) {
        while (true) {
            const std::size_t before = at;
            skipSpaces();
            if (at >= in.size()) return false;
            if (in[at] == '>') {
                ++at;
                return true;
            }
            if (in[at] == '/') {
                if (at + 1 >= in.size() || in[at + 1] != '>') return false;
                at += 2;
                return true;
            }
            if (at == before) return false;  // attributes run together
            Attribute attribute;
            if (!readAttribute(attribute)) return false;
            for (const Attribute& earlier : attributes) {
                if (earlier.name == attribute.name) return false;
            }
            attributes.push_back(std::move(attribute));
        }
    }

    static bool isNameByte(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '/' && c != '>' && c != '=' && c != '"' && c != '\'' && c != '<'
               && c != '&';
    }

    bool readAttribute(Attribute& attribute) {
        while (at < in.size() && isNameByte(in[at])) attribute.name.push_back(toLower(in[at++]));
        if (attribute.name.empty() || at >= in.size()) return false;
        const std::size_t afterName = at;
        skipSpaces();
        if (at >= in.size()) return false;
        if (in[at] != '=') {
            at = afterName;  // an attribute without a value; what follows is read as usual
            return true;
        }
        ++at;
        skipSpaces();
        if (at >= in.size()) return false;
        const char quote = in[at];
        std::size_t end;
        if (quote == '"' || quote == '\'') {
            end = in.find(quote, at + 1);
            if (end == std::string_view::npos) return false;
            attribute.value = in.substr(at + 1, end - at - 1);
            at = end + 1;
            if (at >= in.size() || !(isSpace(in[at]) || in[at] == '/' || in[at] == '>')) return false;
        } else {
            end = at;
            while (end < in.size() && !isSpace(in[end]) && in[end] != '>') {
                const char c = in[end];
                if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') return false;
                ++end;
            }
            if (end == at || end >= in.size()) return false;
            attribute.value = in.substr(at, end - at);
            at = end;
            // "/" ends an unquoted value only as part of the text; "<a href=x/>" keeps "x/".
        }
        return isLiteralText(attribute.value);
    }

    void writeStartTag(std::string_view name, const std::vector<Attribute>& attributes) {
        out += '<';
        out += name;
        for (const Attribute& attribute : attributes) {
            const std::optional<std::string_view> value =
                HTMLSanitizer::keptAttributeValue(name, attribute.name, attribute.value);
            if (!value) continue;
            out += ' ';
            out += attribute.name;
            out += "=\"";
            HTMLSerializer::appendEscapedAttributeValue(out, *value);
            out += '"';
        }
        out += '>';
    }

    std::string_view in;
    std::size_t at = 0;
    std::string out;
    std::vector<OpenElement> open;
};

}  // namespace

std::optional<std::string> HTMLFastPath::sanitize(std::string_view html) {
    if (html.empty() || html.size() > kLongestHandled) return std::nullopt;
    try {
        return FastSanitizer(html).run();
    } catch (...) {
        return std::nullopt;  // out of memory: the full path decides
    }
}

}  // namespace inkwarden
