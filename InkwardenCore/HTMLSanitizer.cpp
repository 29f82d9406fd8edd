#include "InkwardenCore/HTMLSanitizer.h"

#include "InkwardenCore/HTMLFastPath.h"
#include "InkwardenCore/HTMLFragment.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace inkwarden {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// Elements removed together with everything inside them.
const NameSet& removedElements() {
    static const NameSet names{"script", "iframe", "object", "embed", "applet", "form",
                               "style",  "svg",    "math",   "base",  "meta"};
    return names;
}

// Attributes whose values are tested as URLs.
const NameSet& urlAttributes() {
    static const NameSet names{"href", "src", "formaction", "action", "poster", "background"};
    return names;
}

// Attributes always removed: lists of URLs that are not checked here.
const NameSet& removedURLAttributes() {
    static const NameSet names{"imagesrcset"};
    return names;
}

// Elements whose srcset is checked and kept.
const NameSet& srcsetElements() {
    static const NameSet names{"img", "source"};
    return names;
}

const NameSet& linkSchemes() {
    static const NameSet schemes{"https", "http", "mailto"};
    return schemes;
}

const NameSet& mediaSchemes() {
    static const NameSet schemes{"https", "http", "file", "data"};
    return schemes;
}

const NameSet& formSchemes() {
    static const NameSet schemes{"https", "http", "mailto"};
    return schemes;
}

// The allowed schemes of each URL attribute.
const std::unordered_map<std::string_view, const NameSet*>& schemeTables() {
    static const std::unordered_map<std::string_view, const NameSet*> tables{
        {"href", &linkSchemes()},        {"src", &mediaSchemes()},       {"poster", &mediaSchemes()},
        {"background", &mediaSchemes()}, {"formaction", &formSchemes()}, {"action", &formSchemes()},
    };
    return tables;
}

constexpr std::string_view kRejectedURL = "#";

bool isASCIIUpper(char c) { return c >= 'A' && c <= 'Z'; }

std::string toASCIILower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (isASCIIUpper(c)) c = static_cast<char>(c | 0x20);
    }
    return lowered;
}

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (isASCIIUpper(c)) c = static_cast<char>(c | 0x20);
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

// value without leading and trailing white space and line ends (Unicode White_Space).
std::string_view trimmed(std::string_view value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    const auto length = static_cast<int32_t>(value.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return value.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// A reference that starts with two slashes names another host. URL parsers read a backslash as a
// slash in web and file URLs, so "/\host" and "\\host" count as well.
bool isProtocolRelative(std::string_view v) {
    return v.size() >= 2 && (v[0] == '/' || v[0] == '\\') && (v[1] == '/' || v[1] == '\\');
}

void sanitizeAttributes(HTMLNode& element) {
    std::size_t kept = 0;
    for (HTMLAttribute attribute : element.attributes) {
        std::string lowered;
        std::string_view name = attribute.name;
        if (std::any_of(name.begin(), name.end(), isASCIIUpper)) name = lowered = toASCIILower(name);
        const std::optional<std::string_view> value =
            HTMLSanitizer::keptAttributeValue(element.ns == HTMLNamespace::html ? element.name : std::string_view(),
                                              name, attribute.value);
        if (!value) continue;
        attribute.value = *value;
        element.attributes[kept++] = attribute;
    }
    element.attributes = element.attributes.first(kept);
}

}  // namespace

std::string HTMLSanitizer::sanitize(std::string_view html) {
    if (std::optional<std::string> simple = HTMLFastPath::sanitize(html)) return std::move(*simple);
    return sanitizeByParsing(html);
}

std::string HTMLSanitizer::sanitizeByParsing(std::string_view html) {
    if (html.empty()) return "";
    try {
        std::optional<HTMLFragment> fragment = HTMLFragment::parse(html);
        if (!fragment) return "";
        HTMLNode& body = fragment->body();
        HTMLNode* node = body.firstChild;
        while (node) {
            const bool isElement = node->type == HTMLNodeType::element;
            if (node->type == HTMLNodeType::comment || (isElement && removedElements().contains(node->name))) {
                HTMLNode* next = node->nextSkippingChildren(body);
                node->remove();
                node = next;
                continue;
            }
            if (isElement) sanitizeAttributes(*node);
            node = node->next(body);
        }
        return fragment->innerHTML();
    } catch (...) {
        // Out of memory while building the tree or the output: the snippet is dropped.
        return "";
    }
}

std::optional<std::string_view> HTMLSanitizer::keptAttributeValue(std::string_view element, std::string_view name,
                                                                  std::string_view value) {
    if (name.starts_with("on") || removedURLAttributes().contains(name)) return std::nullopt;
    // The parser can end up with an "=" inside a name (a repeated attribute followed by "/ ="), which
    // no markup writes back: `srcset=https://x=""` reads as a srcset the checks above never saw.
    if (name.find('=', 1) != std::string_view::npos) return std::nullopt;
    if (name == "srcset") {
        if (!srcsetElements().contains(element) || !isSafeSrcset(value)) return std::nullopt;
        return value;
    }
    return urlAttributes().contains(name) ? sanitizeURL(value, name) : value;
}

// Reads candidates as the HTML standard's srcset parser does ("parse a srcset attribute"): a URL
// runs to the next ASCII white space, and commas at its end close the candidate; otherwise
// descriptors follow up to a comma outside parentheses. A candidate whose descriptors hold
// parentheses or other punctuation is refused rather than interpreted.
bool HTMLSanitizer::isSafeSrcset(std::string_view value) {
    constexpr std::string_view space = " \t\n\f\r";
    std::size_t at = 0;
    bool any = false;
    while (true) {
        at = value.find_first_not_of(" \t\n\f\r,", at);
        if (at == std::string_view::npos) return any;
        std::size_t urlEnd = value.find_first_of(space, at);
        if (urlEnd == std::string_view::npos) urlEnd = value.size();
        std::string_view url = value.substr(at, urlEnd - at);
        const bool endsCandidate = url.ends_with(',');
        while (url.ends_with(',')) url.remove_suffix(1);
        if (url.empty() || sanitizeURL(url, "src") != url) return false;
        any = true;
        at = urlEnd;
        if (endsCandidate) continue;
        std::size_t end = value.find(',', at);
        if (end == std::string_view::npos) end = value.size();
        for (const char c : value.substr(at, end - at)) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                                 || c == '+' || c == '-' || space.find(c) != std::string_view::npos;
            if (!allowed) return false;
        }
        at = end;
    }
}

std::string_view HTMLSanitizer::sanitizeURL(std::string_view value, std::string_view name) {
    const std::string_view v = trimmed(value);
    if (v.empty() || isProtocolRelative(v) || hasControlCharacter(v)) return kRejectedURL;
    const std::optional<std::string_view> scheme = urlScheme(v);
    if (!scheme) return v;
    const auto table = schemeTables().find(name);
    if (table == schemeTables().end()) return kRejectedURL;
    const std::string s = toASCIILower(*scheme);
    if (!table->second->contains(s)) return kRejectedURL;
    if (s != "data") return v;
    const bool isMedia = name == "src" || name == "poster" || name == "background";
    return isMedia && startsWithIgnoringASCIICase(v, "data:image/") ? v : kRejectedURL;
}

bool HTMLSanitizer::hasControlCharacter(std::string_view value) {
    // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so a byte test finds exactly the
    // code points below U+0020 and U+007F.
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

std::optional<std::string_view> HTMLSanitizer::urlScheme(std::string_view value) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view candidate = value.substr(0, colon);
    if (candidate.empty() || candidate.find_first_of("/?#") != std::string_view::npos) return std::nullopt;
    for (const char c : candidate) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
                             || c == '-' || c == '.';
        if (!allowed) return std::nullopt;
    }
    return candidate;
}

}  // namespace inkwarden
