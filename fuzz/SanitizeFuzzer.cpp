// libFuzzer target: any bytes through the sanitiser must neither crash nor hang. The output must be
// valid UTF-8, must parse back with nothing left of what the sanitiser removes (elements, comments,
// event handlers, srcset, URLs with other schemes), and sanitising it again must change nothing,
// unless the parser restructured misnested input (HTML syntax cannot express every tree that the
// adoption agency algorithm and foster parenting build, such as an anchor inside an anchor).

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

bool isRestructured(std::string_view html) {
    std::optional<inkwarden::HTMLFragment> fragment = inkwarden::HTMLFragment::parse(html);
    if (!fragment) return false;
    if (fragment->restructured()) return true;
    // Gumbo does not mark an anchor that foster parenting put inside another.
    const HTMLNode& body = fragment->body();
    for (const HTMLNode* node = body.firstChild; node; node = node->next(body)) {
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
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string once = inkwarden::HTMLSanitizer::sanitize(html);
    if (!inkwarden::isValidUTF8(once)) std::abort();
    expectClean(once);
    if (inkwarden::HTMLSanitizer::sanitize(once) != once && !isRestructured(html)) std::abort();
    return 0;
}
