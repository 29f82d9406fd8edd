#include "InkwardenApp/Model/Page/FragmentBlocks.h"

#include <algorithm>
#include <array>

namespace inkwarden {

namespace {

using namespace std::string_view_literals;

constexpr std::array kVoidElements{"area"sv,  "base"sv,  "basefont"sv, "bgsound"sv, "br"sv,    "col"sv,
                                   "embed"sv, "frame"sv, "hr"sv,       "img"sv,     "input"sv, "keygen"sv,
                                   "link"sv,  "meta"sv,  "param"sv,    "source"sv,  "track"sv, "wbr"sv};

// Elements after whose start tag a parser no longer reads ordinary markup (raw text, escapable raw
// text, foreign content, template contents, select's own mode; noscript because the page runs
// scripts), or that belong to the document's outer structure. A fragment holding any of them is
// replaced whole.
constexpr std::array kUntrusted{"script"sv,   "style"sv,    "xmp"sv,    "iframe"sv,    "noembed"sv,  "noframes"sv,
                                "noscript"sv, "textarea"sv, "title"sv,  "plaintext"sv, "template"sv, "svg"sv,
                                "math"sv,     "select"sv,   "option"sv, "optgroup"sv,  "html"sv,     "head"sv,
                                "body"sv,     "frameset"sv, "frame"sv};

// The parts of a table, which a parser ignores outside one.
constexpr std::array kTableParts{"tr"sv,    "td"sv,      "th"sv,  "tbody"sv,   "thead"sv,
                                 "tfoot"sv, "caption"sv, "col"sv, "colgroup"sv};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

class Splitter {
public:
    explicit Splitter(std::string_view html) : in(html) {}

    std::optional<std::vector<FragmentBlock>> run() {
        while (at < in.size()) {
            if (in[at] != '<') {
                readText();
                continue;
            }
            const bool ok = at + 1 < in.size() && in[at + 1] == '/' ? readEndTag() : readStartTag();
            if (!ok) return std::nullopt;
        }
        if (!open.empty()) return std::nullopt;
        closeBlock(in.size());
        return std::move(blocks);
    }

private:
    void readText() {
        const std::size_t next = std::min(in.find('<', at), in.size());
        if (open.empty() && !shape.ends_with("#")) addToShape("#");
        at = next;
    }

    // The tag name at `at`, as written; empty when there is none. Serialised names are in lower
    // case; a name in capitals would not match the page's and make it refuse the update.
    std::string_view readName() {
        const std::size_t start = at;
        while (at < in.size() && isNameCharacter(in[at])) ++at;
        return in.substr(start, at - start);
    }

    bool isOpen(std::string_view name) const { return std::find(open.begin(), open.end(), name) != open.end(); }

    bool readStartTag() {
        const std::size_t tagStart = at;
        ++at;
        if (at >= in.size() || !((in[at] >= 'a' && in[at] <= 'z') || (in[at] >= 'A' && in[at] <= 'Z'))) return false;
        const std::string_view name = readName();
        if (contains(kUntrusted, name)) return false;
        if (contains(kTableParts, name) && !isOpen("table")) return false;
        // A second anchor inside an open one is rearranged by the parser.
        if (name == "a" && isOpen("a")) return false;
        if (!skipToTagEnd()) return false;
        const bool isVoid = contains(kVoidElements, name);
        if (selfClosing && !isVoid) return false;
        addElement(tagStart, name);
        if (!isVoid) open.push_back(name);
        return true;
    }

    bool readEndTag() {
        const std::size_t tagStart = at;
        at += 2;
        const std::string_view name = readName();
        while (at < in.size() && in[at] == ' ') ++at;
        if (name.empty() || at >= in.size() || in[at] != '>') return false;
        ++at;
        if (!open.empty() && open.back() == name) {
            open.pop_back();
            return true;
        }
        // A task item keeps its paragraph's end tag without the start tag; with no paragraph open
        // a parser makes it an empty paragraph.
        if (name == "p" && !isOpen("p")) {
            addElement(tagStart, "p");
            return true;
        }
        return false;
    }

    // Notes an element that starts at tagStart: at the top level it begins a block.
    void addElement(std::size_t tagStart, std::string_view name) {
        if (!open.empty()) return;
        if (hasTopLevelElement) closeBlock(tagStart);
        hasTopLevelElement = true;
        addToShape(name);
    }

    // Moves past the tag's ">", over attribute values. Serialised values always stand in double
    // quotes, with every quote inside escaped; names may hold any other character but ">" (a
    // misparsed JSX attribute gives names such as "'<suspense").
    bool skipToTagEnd() {
        selfClosing = false;
        while (at < in.size()) {
            const char c = in[at];
            if (c == '=' && at + 1 < in.size() && in[at + 1] == '"') {
                const std::size_t close = in.find('"', at + 2);
                if (close == std::string_view::npos) return false;
                at = close + 1;
                continue;
            }
            ++at;
            if (c == '>') {
                selfClosing = at >= 2 && in[at - 2] == '/';
                return true;
            }
        }
        return false;
    }

    void addToShape(std::string_view token) {
        if (!shape.empty()) shape += ',';
        shape += token;
    }

    void closeBlock(std::size_t end) {
        if (end == blockStart) return;
        blocks.push_back({in.substr(blockStart, end - blockStart), std::move(shape)});
        shape.clear();
        blockStart = end;
    }

    std::string_view in;
    std::size_t at = 0;
    std::size_t blockStart = 0;
    bool hasTopLevelElement = false;
    bool selfClosing = false;
    std::string shape;
    std::vector<std::string_view> open;
    std::vector<FragmentBlock> blocks;
};

}  // namespace

std::optional<std::vector<FragmentBlock>> FragmentBlocks::split(std::string_view html) { return Splitter(html).run(); }

std::optional<BlockUpdate> FragmentBlocks::update(std::string_view shown, std::string_view next) {
    const auto before = split(shown);
    if (!before) return std::nullopt;
    const auto after = split(next);
    if (!after) return std::nullopt;
    const std::size_t common = std::min(before->size(), after->size());
    std::size_t front = 0;
    while (front < common && (*before)[front].html == (*after)[front].html) ++front;
    std::size_t back = 0;
    while (back < common - front
           && (*before)[before->size() - 1 - back].html == (*after)[after->size() - 1 - back].html) {
        ++back;
    }
    if (front == 0 && back == 0) return std::nullopt;

    BlockUpdate update;
    update.keepFront = front;
    update.keepBack = back;
    const std::size_t start = front < after->size() ? offsetIn(next, (*after)[front]) : next.size();
    const std::size_t end = back > 0 ? offsetIn(next, (*after)[after->size() - back]) : next.size();
    update.html = next.substr(start, end - start);
    for (const FragmentBlock& block : *before) {
        if (!update.shownShape.empty()) update.shownShape += ' ';
        update.shownShape += block.shape;
    }
    return update;
}

}  // namespace inkwarden
