#pragma once

#include "InkwardenCore/MarkdownSyntax.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkwarden {

// Where a document's leading metadata block lies: a first line that starts with "---", then the
// block, then a line of exactly "---" (tabs and space separators around it allowed).
struct FrontMatterBlock {
    std::string_view yaml;  // the lines between the two fences, views the document
    std::size_t bodyStart;  // where the Markdown after the closing fence line begins
};

// One top-level key of a front matter mapping, as a reader sees it.
struct FrontMatterEntry {
    std::string key;
    std::string value;    // a scalar's value, or a nested value's YAML text as written
    bool nested = false;  // value is a sequence or mapping, written as YAML
    bool operator==(const FrontMatterEntry&) const = default;
};

// A front matter block read as YAML.
struct ParsedFrontMatter {
    enum class Shape {
        empty,    // nothing but white space and comments: nothing to show
        mapping,  // keys with values: entries holds them in their order
        text,     // not YAML, or YAML that is no mapping: shown as the text it is
    };
    Shape shape = Shape::empty;
    std::vector<FrontMatterEntry> entries;
    std::optional<std::string> title;  // the top-level "title" when it is a scalar
};

// Finds and reads front matter, with yaml-cpp. Stateless; callable from any thread.
class FrontMatter {
public:
    // Blocks longer than this are shown as text without being parsed: YAML of a few megabytes
    // takes the parser's node tree into gigabytes, and no real document's metadata is this long.
    static constexpr std::size_t longestParsed = 256 * 1024;

    // The block at the start of text, or nullopt when text has none. With additions on a line may
    // end in CR LF, as files written on Windows do; off, a CR is part of the line, as the
    // renderer read it before GitHub's additions.
    static std::optional<FrontMatterBlock> find(std::string_view text, GitHubAdditions additions);
    // The block's keys and values; any bytes give a result, never an exception.
    static ParsedFrontMatter parse(std::string_view yaml);
    // The "title" of text's front matter, if it has one.
    static std::optional<std::string> title(std::string_view text);
};

}  // namespace inkwarden
