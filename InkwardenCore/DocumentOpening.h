#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// The opening of a long Markdown document, rendered while the whole of it is still rendering so
// that the reader sees its first screens at once. Rendered alone, the opening gives the same
// blocks as the whole would give for the same text in nearly every document: it ends at a blank
// line outside fenced code, where a block ends, and it carries the document's one-line link
// reference definitions from anywhere in the text, so that links defined at the end (as READMEs
// do) resolve as they will in the whole. Where it still differs (a list or an HTML block that
// runs on past the cut), the whole replaces it anyway.
class DocumentOpening {
public:
    // Definitions carried along stop after this many bytes: a document of nothing but definitions
    // would otherwise make the opening as long as itself.
    static constexpr std::size_t maxDefinitionBytes = 64 * 1024;

    // text up to the first blank line at or after byte `bytes` that lies outside fenced code,
    // followed by a blank line and the one-line link reference definitions that come after that
    // point; nullopt when no such line exists before the end, so that the opening would be the
    // whole text.
    static std::optional<std::string> of(std::string_view text, std::size_t bytes);
};

}  // namespace inkwarden
