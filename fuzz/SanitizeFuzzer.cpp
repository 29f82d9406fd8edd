// libFuzzer target: any bytes through the sanitiser must neither crash nor hang. The output must be
// valid UTF-8, must parse back with nothing left of what the sanitiser removes (elements, comments,
// event handlers, srcset, URLs with other schemes), and sanitising it again must change nothing.
// HTML syntax cannot express every tree that the parser builds from misnested markup (the adoption
// agency algorithm and foster parenting can put an anchor inside an anchor), so a pass may change
// the output of the one before only when that one's input was such markup, and repeated passes
// must settle within a few rounds.

#include "InkwardenCore/HTMLFragment.h"
#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/TextDecoding.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using inkwarden::HTMLNode;
using inkwarden::HTMLNodeType;

bool isRemovedElement(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kRemoved{
        "script", "iframe", "object", "embed", "applet", "form", "style", "svg", "math", "base", "meta"};
    for (std::string_view removed : kRemoved) {
        if (removed == name) return true;
    }
    return false;
}

bool isURLAttribute(std::string_view name) {
    return name == "href" || name == "src" || name == "formaction" || name == "action" || name == "poster" ||
           name == "background";
}

// Whether the parser may have built a tree from html that HTML syntax cannot express, so that its
// serialisation parses back differently: the adoption agency algorithm moved or cloned elements,
// or a table was open, where foster parenting can put an anchor inside an anchor or a button
// inside a button (gumbo does not mark foster-parented nodes).
bool mayNotRoundTrip(std::string_view html) {
    std::optional<inkwarden::HTMLFragment> fragment = inkwarden::HTMLFragment::parse(html);
    if (!fragment) return false;
    if (fragment->restructured()) return true;
    const HTMLNode& body = fragment->body();
    for (const HTMLNode* node = body.firstChild; node; node = node->next(body)) {
        if (node->isHTMLElement("table")) return true;
        if (!node->isHTMLElement("a")) continue;
        for (const HTMLNode* ancestor = node->parent; ancestor; ancestor = ancestor->parent) {
            if (ancestor->isHTMLElement("a")) return true;
        }
    }
    return false;
}

// Aborts when the parse of html holds anything the sanitiser removes.
void expectClean(const std::string& html) {
    std::optional<inkwarden::HTMLFragment> fragment = inkwarden::HTMLFragment::parse(html);
    if (!fragment) return;  // a snippet refused as too costly is dropped, which is clean too
    const HTMLNode& body = fragment->body();
    for (const HTMLNode* node = body.firstChild; node; node = node->next(body)) {
        if (node->type == HTMLNodeType::comment) std::abort();
        if (node->type != HTMLNodeType::element) continue;
        if (node->ns != inkwarden::HTMLNamespace::html || isRemovedElement(node->name)) std::abort();
        for (const inkwarden::HTMLAttribute& attribute : node->attributes) {
            if (attribute.name.starts_with("on") || attribute.name == "srcset") std::abort();
            if (isURLAttribute(attribute.name) &&
                inkwarden::HTMLSanitizer::sanitizeURL(attribute.value, attribute.name) != attribute.value) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string output = inkwarden::HTMLSanitizer::sanitize(input);
    if (!inkwarden::isValidUTF8(output)) std::abort();
    expectClean(output);
    for (int round = 0; round < 8; ++round) {
        std::string again = inkwarden::HTMLSanitizer::sanitize(output);
        if (again == output) return 0;
        if (!mayNotRoundTrip(input)) std::abort();
        input = std::move(output);
        output = std::move(again);
    }
    std::abort();
}
