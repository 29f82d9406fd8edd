#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace inkwarden {

class Arena;

enum class HTMLNodeType { element, text, comment };

// Whether the parser reads code point c, written literally in its input, as U+FFFD: control
// characters other than white space, and non-characters.
constexpr bool isReplacedOnInput(char32_t c) {
    return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)
           || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

enum class HTMLNamespace { html, svg, mathml };

struct HTMLAttribute {
    std::string_view name;  // lower case for HTML elements; "xlink:href" style for foreign ones
    std::string_view value;
};

// A node of a parsed fragment. The strings and attribute arrays live in the fragment's arena; a
// caller may point name, value or data at any other string that outlives the fragment.
struct HTMLNode {
    HTMLNodeType type = HTMLNodeType::element;
    HTMLNamespace ns = HTMLNamespace::html;
    std::string_view name;                // element: the tag name as the HTML serialisation writes it
    std::string_view data;                // text or comment: its characters, as UTF-8
    std::span<HTMLAttribute> attributes;  // element: in source order; may be shortened in place
    HTMLNode* parent = nullptr;
    HTMLNode* firstChild = nullptr;
    HTMLNode* lastChild = nullptr;
    HTMLNode* previousSibling = nullptr;
    HTMLNode* nextSibling = nullptr;

    // True for an element in the HTML namespace named tagName (lower case).
    bool isHTMLElement(std::string_view tagName) const {
        return type == HTMLNodeType::element && ns == HTMLNamespace::html && name == tagName;
    }
    // The node after this one in document order within root's subtree, or nullptr.
    HTMLNode* next(const HTMLNode& root) const;
    // Like next, but does not enter this node's children.
    HTMLNode* nextSkippingChildren(const HTMLNode& root) const;
    // Unlinks this node, with its subtree, from its parent.
    void remove();
};

// An HTML snippet parsed as the content of a body element (HTML5 fragment parsing, scripting off),
// held as a tree of HTMLNodes. Template contents appear as the template element's children.
class HTMLFragment {
public:
    // Parses html; nullopt when the snippet cannot be processed: its markup would make the parser's
    // work or memory grow far beyond its length (deep nesting, misnested formatting that multiplies
    // elements), or memory ran out.
    static std::optional<HTMLFragment> parse(std::string_view html);

    HTMLFragment(HTMLFragment&&) noexcept;
    HTMLFragment& operator=(HTMLFragment&&) noexcept;
    ~HTMLFragment();

    // The element standing for the body: the fragment's top-level nodes are its children.
    HTMLNode& body() { return *root; }
    const HTMLNode& body() const { return *root; }
    // The serialisation of the body's children.
    std::string innerHTML() const;
    // True when the parser moved or cloned elements to mend misnested formatting (the adoption
    // agency algorithm); HTML syntax cannot always express the resulting tree, so its
    // serialisation may parse back differently. (An anchor that foster parenting puts inside
    // another anchor is not reported: gumbo does not mark it.)
    bool restructured() const { return wasRestructured; }

private:
    HTMLFragment(std::unique_ptr<Arena> memory, HTMLNode* body, bool restructured);
    std::unique_ptr<Arena> arena;
    HTMLNode* root;
    bool wasRestructured;
};

}  // namespace inkwarden
