#include "InkwardenCore/DocumentOpening.h"

namespace inkwarden {

namespace {

struct Line {
    std::string_view text;  // without its line feed
    std::size_t next;       // where the following line starts
};

Line lineAt(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return {text.substr(at), text.size()};
    return {text.substr(at, end - at), end + 1};
}

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isBlank(std::string_view line) {
    for (const char c : line) {
        if (!isBlankChar(c)) return false;
    }
    return true;
}

// Leading spaces; a tab indents past the three spaces a fence or a definition may have.
std::size_t indentOf(std::string_view line) {
    std::size_t indent = 0;
    for (const char c : line) {
        if (c == '\t') return 4;
        if (c != ' ') break;
        ++indent;
    }
    return indent;
}

// Follows fenced code line by line: three or more backticks or tildes indented by at most three
// spaces open it, and a line of the same character, at least as long, with only blanks after it
// closes it. A blank line inside is code, not the end of a block.
class FenceTracker {
public:
    // Takes the next line; true when it belongs to fenced code, its fences included.
    bool take(std::string_view line) {
        const std::size_t indent = indentOf(line);
        if (indent > 3 || indent >= line.size()) return open_ != 0;
        const char mark = line[indent];
        if (mark != '`' && mark != '~') return open_ != 0;
        std::size_t run = 0;
        while (indent + run < line.size() && line[indent + run] == mark) ++run;
        if (run < 3) return open_ != 0;
        const std::string_view after = line.substr(indent + run);
        if (open_ == 0) {
            // A backtick fence's info string may not hold a backtick: that line is inline code.
            if (mark == '`' && after.find('`') != std::string_view::npos) return false;
            open_ = mark;
            length_ = run;
            return true;
        }
        if (mark == open_ && run >= length_ && isBlank(after)) open_ = 0;
        return true;
    }

private:
    char open_ = 0;
    std::size_t length_ = 0;
};

// "[label]: destination" on one line, indented by at most three spaces: a link reference
// definition, which renders to nothing wherever it stands.
bool isDefinition(std::string_view line) {
    std::size_t at = indentOf(line);
    if (at > 3 || at >= line.size() || line[at] != '[') return false;
    bool labelHasText = false;
    for (++at; at < line.size() && line[at] != ']'; ++at) {
        if (line[at] == '[') return false;
        if (line[at] == '\\') ++at;
        if (at < line.size() && !isBlankChar(line[at])) labelHasText = true;
    }
    if (!labelHasText || at + 1 >= line.size() || line[at + 1] != ':') return false;
    return !isBlank(line.substr(at + 2));
}

}  // namespace

std::optional<std::string> DocumentOpening::of(std::string_view text, std::size_t bytes) {
    FenceTracker fences;
    std::size_t cut = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        const bool code = fences.take(line.text);
        if (!code && at >= bytes && isBlank(line.text)) {
            cut = line.next;
            break;
        }
        at = line.next;
    }
    if (cut >= text.size()) return std::nullopt;

    std::string opening(text.substr(0, cut));
    std::size_t carried = 0;
    // A definition cannot interrupt a paragraph: a line right after text belongs to that text.
    bool mayDefine = true;
    for (std::size_t at = cut; at < text.size();) {
        const Line line = lineAt(text, at);
        const bool code = fences.take(line.text);
        const bool definition = !code && mayDefine && isDefinition(line.text);
        if (definition && carried + line.text.size() < maxDefinitionBytes) {
            opening.append(line.text).push_back('\n');
            carried += line.text.size() + 1;
        }
        mayDefine = !code && (definition || isBlank(line.text));
        at = line.next;
    }
    return opening;
}

}  // namespace inkwarden
