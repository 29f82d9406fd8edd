#pragma once

#include <string>
#include <string_view>

namespace inkwarden {

struct HTMLNode;

// Writes HTML by the fragment serialisation algorithm of the HTML standard, so that the output
// parses back to the same tree. Beyond the standard it escapes "<" and ">" in attribute values, so
// that no value turns into markup when a parser reads it in another context (a noscript element
// with scripting on); writes carriage returns, control characters and non-characters as numeric
// references (a parser's input stream turns them into line feeds or U+FFFD); doubles a leading
// line feed in pre, textarea and listing; and writes no end tags after a plaintext start tag (a
// parser reads everything after it as text).
// Iterative: any depth of nesting is fine.
class HTMLSerializer {
public:
    // The serialisation of node's children (its inner HTML).
    static std::string serializeChildren(const HTMLNode& node);
    // Appends the serialisation of node's children to output.
    static void appendChildren(const HTMLNode& node, std::string& output);
    // Appends text as the content of an ordinary element is written (well-formed UTF-8 expected).
    static void appendEscapedText(std::string& output, std::string_view text);
    // Appends value as an attribute value between double quotes is written.
    static void appendEscapedAttributeValue(std::string& output, std::string_view value);
};

}  // namespace inkwarden
