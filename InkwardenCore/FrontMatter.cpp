/*
 * Finds a leading front matter block and reads it as YAML with yaml-cpp. find scans the lines
 * after an opening "---" line for a closing fence line. parse turns the YAML between the fences
 * into entries: scalars keep their parsed value, while nested values and complex keys are cut back
 * out of the source text using the parser's marks and dedented. title chains find, with additions
 * on, into parse. Oversized input, a root that is no mapping, and any exception all come back as
 * the text shape.
 */
#include "InkwardenCore/FrontMatter.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>

namespace inkwarden {

namespace {

// Tab and the Unicode space separators (general category Zs), as UTF-8 byte sequences.
constexpr std::string_view frontMatterSpaces[] = {
    "\t",     " ",      "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
};

// Byte length of the separator that starts at at, or 0 when none does; multi-byte separators need
// this whole-sequence match rather than a single-byte test.
std::size_t spaceLengthAt(std::string_view line, std::size_t at) {
    for (std::string_view space : frontMatterSpaces) {
        if (line.compare(at, space.size(), space) == 0) return space.size();
    }
    return 0;
}

// True when line, trimmed of tabs and space separators at both ends, is "---".
bool isFenceLine(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t length = spaceLengthAt(line, at);
        if (length == 0) break;
        at += length;
    }
    // When fewer than three bytes remain, compare sees a shorter substring and returns nonzero, so
    // "--" alone is no fence.
    if (line.compare(at, 3, "---") != 0) return false;
    at += 3;
    while (at < line.size()) {
        const std::size_t length = spaceLengthAt(line, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

constexpr std::string_view kWhiteSpace = " \t\r\n";

std::string_view trimmedEnd(std::string_view text) {
    const std::size_t end = text.find_last_not_of(kWhiteSpace);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::size_t lineStartBefore(std::string_view text, std::size_t at) {
    // The search starts at at - 1 so that a newline sitting at at itself is not taken as the start
    // of the line; at == 0 or no newline gives 0.
    const std::size_t newline = text.rfind('\n', at == 0 ? 0 : at - 1);
    return at == 0 || newline == std::string_view::npos ? 0 : newline + 1;
}

// text without the indentation its lines share, CRs before line ends dropped.
std::string dedented(std::string_view text) {
    // The smallest indent among lines that hold more than spaces and CRs; blank lines are skipped
    // so they cannot pull it down to 0. Example: "  a:\n    b" gives 2, so the result is "a:\n
    // b".
    std::size_t common = std::string_view::npos;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t indent = line.find_first_not_of(" \r");
        if (indent != std::string_view::npos) common = std::min(common, indent);
        start = end + 1;
    }
    if (common == std::string_view::npos) common = 0;
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Capped at the line's size because blank lines may be shorter than the common indent.
        line.remove_prefix(std::min(common, line.size()));
        if (start > 0) out.push_back('\n');
        out.append(line);
        start = end + 1;
    }
    return out;
}

// A nested value's text as written: from its own position (from the start of its line when it
// begins below its key) up to the next key, or the whole entry after its key when the parser
// places it elsewhere (an alias points at its anchor).
std::string nestedValueText(std::string_view yaml, const YAML::Mark& key, const YAML::Mark& value, std::size_t end) {
    const auto keyPos = static_cast<std::size_t>(std::max(key.pos, 0));
    const auto valuePos = static_cast<std::size_t>(std::max(value.pos, 0));
    std::size_t start;
    // Use the value's own mark only when it lies after its key and before the next key; an alias's
    // mark points back at its anchor, so it falls to the text after the key's colon.
    if (value.pos > key.pos && valuePos < end) {
        // Starting at the line's beginning keeps the first line's indent, so dedenting treats all
        // lines alike. Example: "tags:\n  - a\n  - b" becomes "- a\n- b".
        start = value.line > key.line ? lineStartBefore(yaml, valuePos) : valuePos;
    } else {
        const std::size_t colon = yaml.find(':', keyPos);
        start = colon == std::string_view::npos || colon >= end ? end : colon + 1;
    }
    std::string_view text = trimmedEnd(yaml.substr(start, end - start));
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
    return dedented(text);
}

std::string scalarText(const YAML::Node& node) { return node.IsScalar() ? node.Scalar() : std::string(); }

// A key that is a sequence or mapping ("? [a, b]") as written: up to its value's ":".
std::string complexKeyText(std::string_view yaml, const YAML::Mark& key, const YAML::Mark& value) {
    // Negative marks, or a value mark not after the key, give "?" instead of a slice.
    if (key.pos < 0 || value.pos <= key.pos || static_cast<std::size_t>(value.pos) > yaml.size()) return "?";
    std::string_view text = yaml.substr(static_cast<std::size_t>(key.pos), static_cast<std::size_t>(value.pos - key.pos));
    const std::size_t end = text.find_last_not_of(" \t\r\n:");
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
    return dedented(text);
}

ParsedFrontMatter parseMapping(std::string_view yaml, const YAML::Node& root) {
    ParsedFrontMatter parsed;
    parsed.shape = ParsedFrontMatter::Shape::mapping;
    std::vector<std::pair<YAML::Node, YAML::Node>> pairs;
    for (auto it = root.begin(); it != root.end(); ++it) pairs.emplace_back(it->first, it->second);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [key, value] = pairs[i];
        // An entry runs up to the next key's position when that key lies after this one; otherwise
        // it runs to the end of the YAML.
        const std::size_t end = i + 1 < pairs.size() && pairs[i + 1].first.Mark().pos > key.Mark().pos
                                    ? static_cast<std::size_t>(pairs[i + 1].first.Mark().pos)
                                    : yaml.size();
        FrontMatterEntry entry;
        entry.key = key.IsScalar() ? key.Scalar() : complexKeyText(yaml, key.Mark(), value.Mark());
        entry.nested = value.IsSequence() || value.IsMap();
        entry.value = entry.nested ? nestedValueText(yaml, key.Mark(), value.Mark(), end) : scalarText(value);
        // Only the first scalar "title" sets the title; later duplicates still appear in entries.
        if (entry.key == "title" && value.IsScalar() && !parsed.title) parsed.title = entry.value;
        parsed.entries.push_back(std::move(entry));
    }
    return parsed;
}

}  // namespace

std::optional<FrontMatterBlock> FrontMatter::find(std::string_view text, GitHubAdditions additions) {
    // Only the opening line's first three bytes are checked; anything after "---" on that line is
    // ignored.
    if (!text.starts_with("---")) return std::nullopt;
    std::size_t lineStart = text.find('\n', 3);
    if (lineStart == std::string_view::npos) return std::nullopt;
    ++lineStart;
    const std::size_t yamlStart = lineStart;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        const std::size_t end = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        std::string_view line = text.substr(lineStart, end - lineStart);
        // With additions off the CR stays in the line, so a CR LF closing fence fails isFenceLine.
        if (additions == GitHubAdditions::on && line.ends_with('\r')) line.remove_suffix(1);
        if (isFenceLine(line)) {
            // yaml stops before the closing fence line; bodyStart skips past that line's newline,
            // or is the text's size when the fence is the last line.
            return FrontMatterBlock{text.substr(yamlStart, lineStart - yamlStart),
                                    lineEnd == std::string_view::npos ? text.size() : lineEnd + 1};
        }
        if (lineEnd == std::string_view::npos) break;
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

ParsedFrontMatter FrontMatter::parse(std::string_view yaml) {
    ParsedFrontMatter parsed;
    // Only white space: the empty shape is returned without calling the parser.
    if (yaml.find_first_not_of(kWhiteSpace) == std::string_view::npos) return parsed;
    parsed.shape = ParsedFrontMatter::Shape::text;
    // shape is set to text before this check, so oversized blocks come back as text.
    if (yaml.size() > longestParsed) return parsed;
    try {
        const YAML::Node root = YAML::Load(std::string(yaml));
        // A block of only comments loads as a null node.
        if (root.IsNull()) {
            parsed.shape = ParsedFrontMatter::Shape::empty;
            return parsed;
        }
        if (!root.IsMap()) return parsed;
        return parseMapping(yaml, root);
    } catch (...) {
        // Not YAML (YAML::Exception, the parser's depth limit included), or out of memory.
        return ParsedFrontMatter{ParsedFrontMatter::Shape::text, {}, std::nullopt};
    }
}

std::optional<std::string> FrontMatter::title(std::string_view text) {
    // Additions on, so files with CR LF line ends still yield a title.
    const std::optional<FrontMatterBlock> block = find(text, GitHubAdditions::on);
    if (!block) return std::nullopt;
    return parse(block->yaml).title;
}

}  // namespace inkwarden
