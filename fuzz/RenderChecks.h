#pragma once

// The properties that the render and sanitise fuzz targets check, shared with the test that
// replays their corpora. Each returns what went wrong, or the empty string.
//
// Sanitising: the output must be valid UTF-8, must parse back with nothing left of what the
// sanitiser removes (elements, comments, event handlers, URLs with other schemes, srcset other
// than image candidates with allowed URLs on img and source), and
// sanitising it again must change nothing. HTML syntax cannot express every tree that the parser
// builds from misnested markup (the adoption agency algorithm and foster parenting can put an
// anchor inside an anchor), so a pass may change the output of the one before only when that one's
// input was such markup, and repeated passes must settle within a few rounds.

#include "InkwardenCore/HTMLFragment.h"
#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden::render_checks {

inline bool isRemovedElement(std::string_view name) {
    static constexpr std::array<std::string_view, 11> removedElements{
        "script", "iframe", "object", "embed", "applet", "form", "style", "svg", "math", "base", "meta"};
    for (std::string_view removed : removedElements) {
        if (removed == name) return true;
    }
    return false;
}

inline bool isURLAttribute(std::string_view name) {
    return name == "href" || name == "src" || name == "formaction" || name == "action" || name == "poster"
           || name == "background";
}

// Whether the parser may have built a tree from html that HTML syntax cannot express, so that its
// serialisation parses back differently: the adoption agency algorithm moved or cloned elements,
// or a table was open, where foster parenting can put an anchor inside an anchor or a button
// inside a button (gumbo does not mark foster-parented nodes).
inline bool mayNotRoundTrip(std::string_view html) {
    std::optional<HTMLFragment> fragment = HTMLFragment::parse(html);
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

// The first candidate URL of a srcset value that is not an allowed image URL, or nullopt. Read
// more coarsely than a browser does: every run between white space and commas that is not a
// descriptor counts as a URL (a comma inside a URL makes two runs, each of which must pass).
inline std::optional<std::string> unsafeSrcsetCandidate(std::string_view value) {
    std::size_t at = 0;
    while ((at = value.find_first_not_of(" \t\n\f\r,", at)) != std::string_view::npos) {
        std::size_t end = value.find_first_of(" \t\n\f\r,", at);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view run = value.substr(at, end - at);
        const bool descriptor = run.find_first_not_of("0123456789.+-eE") == run.size() - 1
                                && (run.back() == 'w' || run.back() == 'x' || run.back() == 'h');
        if (!descriptor && HTMLSanitizer::sanitizeURL(run, "src") != run) return std::string(run);
        at = end;
    }
    return std::nullopt;
}

// Whether sanitizedLeftover checks the addresses of links and images: the sanitiser reduces them,
// while a Markdown link keeps any address (the page hands it to the reader, which decides).
enum class AddressCheck { all, notMarkdownLinks };

// What the parse of html holds that the sanitiser removes, or the empty string.
inline std::string sanitizedLeftover(const std::string& html, AddressCheck addresses = AddressCheck::all) {
    std::optional<HTMLFragment> fragment = HTMLFragment::parse(html);
    if (!fragment) return {};  // a snippet refused as too costly is dropped, which is clean too
    const HTMLNode& body = fragment->body();
    for (const HTMLNode* node = body.firstChild; node; node = node->next(body)) {
        if (node->type == HTMLNodeType::comment) return "a comment";
        if (node->type != HTMLNodeType::element) continue;
        if (node->ns != HTMLNamespace::html || isRemovedElement(node->name))
            return "the element " + std::string(node->name);
        for (const HTMLAttribute& attribute : node->attributes) {
            if (attribute.name.starts_with("on") || attribute.name == "imagesrcset")
                return "the attribute " + std::string(attribute.name);
            if (attribute.name == "srcset") {
                if (node->name != "img" && node->name != "source") return "srcset on " + std::string(node->name);
                if (auto candidate = unsafeSrcsetCandidate(attribute.value)) return "the candidate " + *candidate;
            }
            if (addresses == AddressCheck::notMarkdownLinks) continue;
            if (isURLAttribute(attribute.name)
                && HTMLSanitizer::sanitizeURL(attribute.value, attribute.name) != attribute.value) {
                return "the address " + std::string(attribute.value);
            }
        }
    }
    return {};
}

// bytes as a raw HTML snippet through the sanitiser.
inline std::string checkSanitize(const std::string& bytes) {
    std::string input = bytes;
    std::string output = HTMLSanitizer::sanitize(input);
    if (!isValidUTF8(output)) return "output that is not UTF-8";
    if (std::string leftover = sanitizedLeftover(output); !leftover.empty()) return "left " + leftover;
    for (int round = 0; round < 8; ++round) {
        std::string again = HTMLSanitizer::sanitize(output);
        if (again == output) return {};
        if (!mayNotRoundTrip(input)) return "a second pass changed well-formed output";
        input = std::move(output);
        output = std::move(again);
    }
    return "repeated passes did not settle";
}

// bytes as a document through decoding, front matter and the renderer: valid UTF-8, front matter
// only ever removed, the same HTML every time, with and without GitHub's additions, and nothing
// in it that the sanitiser would remove: whatever the document writes into footnote labels,
// alert markers, emoji names, code captions or front matter stays text.
inline std::string checkRender(const std::string& bytes) {
    const std::string text = decodeDocumentText(bytes);
    if (!isValidUTF8(text)) return "decoded text that is not UTF-8";
    const std::string markdown = MarkdownRenderer::stripFrontMatter(text);
    if (markdown.size() > text.size()) return "front matter stripping grew the text";
    const RenderedMarkdown rendered = MarkdownRenderer::renderDocument(text);
    if (!isValidUTF8(rendered.html)) return "HTML that is not UTF-8";
    if (rendered.html != MarkdownRenderer::renderDocument(text).html) return "two renders differ";
    if (std::string leftover = sanitizedLeftover(rendered.html, AddressCheck::notMarkdownLinks); !leftover.empty()) {
        return "rendered " + leftover;
    }
    const std::string plain = MarkdownRenderer::render(MarkdownRenderer::stripFrontMatter(text, GitHubAdditions::off),
                                                       GitHubAdditions::off);
    if (plain != MarkdownRenderer::renderDocument(text, GitHubAdditions::off).html) return "plain renders differ";
    return {};
}

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace inkwarden::render_checks
