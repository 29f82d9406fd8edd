#include "InkwardenCore/HTMLParseCost.h"

#include <gumbo.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace inkwarden {

namespace {

bool isAsciiAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool isTagSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool isVoid(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_IMAGE:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_ISINDEX:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_WBR:
        // In a body context these never become open elements; <html> only merges attributes.
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_FRAMESET: return true;
        default: return false;
    }
}

bool isRawText(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PLAINTEXT: return true;
        default: return false;
    }
}

// Elements whose end tags the tree builder implies when another end tag closes their parent.
bool hasImpliedEndTag(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_OPTGROUP:
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_P:
        case GUMBO_TAG_RB:
        case GUMBO_TAG_RP:
        case GUMBO_TAG_RT:
        case GUMBO_TAG_RTC: return true;
        default: return false;
    }
}

// Start tags that close a paragraph left open before them.
bool closesParagraph(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_P:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DT: return true;
        default: return false;
    }
}

// Start tags that the tree builder inserts without looking through the open elements (its "any
// other start tag" rule), unless formatting elements are listed and have to be reopened.
bool insertsDirectly(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_UNKNOWN:
        case GUMBO_TAG_SPAN:
        case GUMBO_TAG_ABBR:
        case GUMBO_TAG_ACRONYM:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_BDI:
        case GUMBO_TAG_BDO:
        case GUMBO_TAG_BLINK:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_CITE:
        case GUMBO_TAG_DATA:
        case GUMBO_TAG_DATALIST:
        case GUMBO_TAG_DEL:
        case GUMBO_TAG_DFN:
        case GUMBO_TAG_INS:
        case GUMBO_TAG_KBD:
        case GUMBO_TAG_LABEL:
        case GUMBO_TAG_MAP:
        case GUMBO_TAG_MARK:
        case GUMBO_TAG_METER:
        case GUMBO_TAG_MULTICOL:
        case GUMBO_TAG_OUTPUT:
        case GUMBO_TAG_PROGRESS:
        case GUMBO_TAG_Q:
        case GUMBO_TAG_SAMP:
        case GUMBO_TAG_SPACER:
        case GUMBO_TAG_SUB:
        case GUMBO_TAG_SUP:
        case GUMBO_TAG_TIME:
        case GUMBO_TAG_VAR:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_LEGEND: return true;
        default: return false;
    }
}

bool isHeading(GumboTag tag) { return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6; }

// The formatting elements of the tree builder's list of active formatting elements.
constexpr std::array kFormattingTags{
    GUMBO_TAG_A,    GUMBO_TAG_B, GUMBO_TAG_BIG,   GUMBO_TAG_CODE,   GUMBO_TAG_EM,     GUMBO_TAG_FONT, GUMBO_TAG_I,
    GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT,   GUMBO_TAG_U};

int formattingIndex(GumboTag tag) {
    for (std::size_t i = 0; i < kFormattingTags.size(); ++i) {
        if (kFormattingTags[i] == tag) return static_cast<int>(i);
    }
    return -1;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x |= 0x20;
        if (y >= 'A' && y <= 'Z') y |= 0x20;
        if (x != y) return false;
    }
    return true;
}

struct Tag {
    GumboTag tag;
    std::string_view name;  // as written; compared only for tags gumbo does not know

    bool operator==(const Tag& other) const {
        return tag == other.tag && (tag != GUMBO_TAG_UNKNOWN || equalsIgnoringASCIICase(name, other.name));
    }
};

// One pass over the bytes. Regions whose markup gumbo may read differently from this model
// (comments, bogus comments, raw text, attribute values) are handled so that the model errs
// towards more work: every "<" + letter inside them still opens an element, and an end tag inside
// them may only close elements opened inside the same region.
class Estimator {
public:
    Estimator(std::string_view html, std::uint64_t limit) : input(html), ceiling(limit) {}

    std::uint64_t run() {
        while (position < input.size() && cost <= ceiling) {
            if (rawText) {
                scanRawText();
            } else {
                scanData();
            }
        }
        return cost;
    }

private:
    std::string_view input;
    std::uint64_t ceiling;
    std::uint64_t cost = 0;
    std::size_t position = 0;
    std::vector<Tag> open;
    // The formatting list as counts per tag, with the attribute count of each entry so that the
    // comparison of a new entry against its equals can be charged.
    std::array<std::vector<std::uint32_t>, kFormattingTags.size()> formattingAttributes;
    std::array<std::uint64_t, kFormattingTags.size()> formattingAttributeSum{};
    std::uint64_t formattingCount = 0;
    std::uint64_t mergedRootAttributes = 0;
    // Set while inside an element whose content gumbo reads as text.
    std::optional<Tag> rawText;
    std::size_t rawTextMark = 0;

    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(input[i]); }

    void chargeToken() { cost += 1 + open.size() + formattingCount; }

    void scanData() {
        const std::size_t lt = input.find('<', position);
        const std::size_t end = lt == std::string_view::npos ? input.size() : lt;
        chargeText(end - position);
        position = end;
        if (position >= input.size()) return;
        const std::size_t rest = input.size() - position;
        if (rest >= 2 && isAsciiAlpha(at(position + 1))) {
            startTag();
        } else if (rest >= 3 && at(position + 1) == '/' && isAsciiAlpha(at(position + 2))) {
            endTag(0);
        } else if (input.substr(position, 4) == "<!--") {
            comment();
        } else if (input.substr(position, 9) == "<![CDATA[") {
            skipRegion(position + 9, "]]>");
        } else if (rest >= 2 && (at(position + 1) == '!' || at(position + 1) == '?' || at(position + 1) == '/')) {
            skipRegion(position + 2, ">");
        } else {
            chargeText(1);
            ++position;
        }
    }

    // Text costs one step a character, and while formatting elements are listed each character
    // also checks the list against the open elements.
    void chargeText(std::size_t length) {
        std::uint64_t perCharacter = 1;
        if (formattingCount > 0) perCharacter += (open.size() + formattingCount) / 8;
        cost += length * perCharacter;
    }

    // Reads "<name" or "</name" at position; returns the name and leaves position after it.
    std::string_view tagName(std::size_t nameStart) {
        std::size_t end = nameStart;
        while (end < input.size() && !isTagSpace(at(end)) && at(end) != '/' && at(end) != '>') ++end;
        position = end;
        return input.substr(nameStart, end - nameStart);
    }

    static Tag classify(std::string_view name) {
        return {gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size())), name};
    }

    // Skips the attributes of a tag as the tokenizer reads them and returns how many there are.
    // Every "<" + letter inside a value opens an element in the model (see the class comment).
    std::uint64_t attributes() {
        const std::size_t mark = open.size();
        std::uint64_t count = 0;
        while (position < input.size()) {
            const unsigned char c = at(position);
            if (isTagSpace(c) || c == '/') {
                ++position;
            } else if (c == '>') {
                ++position;
                break;
            } else {
                ++count;
                ++position;  // the first character of a name may be "=" itself
                while (position < input.size() && !isTagSpace(at(position)) && at(position) != '/'
                       && at(position) != '>' && at(position) != '=') {
                    ++position;
                }
                while (position < input.size() && isTagSpace(at(position))) ++position;
                if (position < input.size() && at(position) == '=') {
                    ++position;
                    while (position < input.size() && isTagSpace(at(position))) ++position;
                    attributeValue(mark);
                }
            }
        }
        return count;
    }

    void attributeValue(std::size_t mark) {
        if (position >= input.size()) return;
        const unsigned char quote = at(position);
        if (quote == '"' || quote == '\'') {
            const std::size_t close = input.find(static_cast<char>(quote), position + 1);
            const std::size_t end = close == std::string_view::npos ? input.size() : close + 1;
            embeddedMarkup(position + 1, end, mark);
            position = end;
        } else {
            const std::size_t start = position;
            while (position < input.size() && !isTagSpace(at(position)) && at(position) != '>') ++position;
            embeddedMarkup(start, position, mark);
        }
    }

    // Markup inside a region the model treats as text: start tags open elements, end tags close
    // only what this region opened.
    void embeddedMarkup(std::size_t start, std::size_t end, std::size_t mark) {
        for (std::size_t i = start; i + 1 < end; ++i) {
            if (at(i) != '<') continue;
            if (isAsciiAlpha(at(i + 1))) {
                std::size_t nameEnd = i + 1;
                while (nameEnd < end && !isTagSpace(at(nameEnd)) && at(nameEnd) != '/' && at(nameEnd) != '>') ++nameEnd;
                chargeToken();
                const Tag tag = classify(input.substr(i + 1, nameEnd - i - 1));
                if (!isVoid(tag.tag)) push(tag);
                i = nameEnd - 1;
            } else if (at(i + 1) == '/' && i + 2 < end && isAsciiAlpha(at(i + 2))) {
                std::size_t nameEnd = i + 2;
                while (nameEnd < end && !isTagSpace(at(nameEnd)) && at(nameEnd) != '/' && at(nameEnd) != '>') ++nameEnd;
                chargeToken();
                close(classify(input.substr(i + 2, nameEnd - i - 2)), mark);
                i = nameEnd - 1;
            }
        }
    }

    void push(const Tag& tag) {
        open.push_back(tag);
        const int index = formattingIndex(tag.tag);
        if (index >= 0) addFormatting(index, 0);
    }

    void addFormatting(int index, std::uint32_t attributeCount) {
        formattingAttributes[index].push_back(attributeCount);
        formattingAttributeSum[index] += attributeCount;
        ++formattingCount;
    }

    void removeFormatting(int index) {
        auto& entries = formattingAttributes[index];
        if (entries.empty()) return;
        formattingAttributeSum[index] -= entries.back();
        entries.pop_back();
        --formattingCount;
    }

    bool topIs(GumboTag tag) const { return !open.empty() && open.back().tag == tag; }

    // Closes tag if it is open above mark with only elements of implied end above it.
    bool close(const Tag& tag, std::size_t mark) {
        std::size_t i = open.size();
        while (i > mark) {
            const Tag& candidate = open[i - 1];
            if (candidate == tag) {
                open.resize(i - 1);
                return true;
            }
            if (!hasImpliedEndTag(candidate.tag)) return false;
            --i;
        }
        return false;
    }

    void startTag() {
        const Tag tag = classify(tagName(position + 1));
        const std::uint64_t attributeCount = attributes();
        if (formattingCount == 0 && (insertsDirectly(tag.tag) || formattingIndex(tag.tag) >= 0)) {
            ++cost;
        } else {
            chargeToken();
        }
        // The tokenizer compares each attribute with those before it.
        cost += attributeCount * (attributeCount - (attributeCount > 0 ? 1 : 0)) / 2;
        if (tag.tag == GUMBO_TAG_HTML || tag.tag == GUMBO_TAG_BODY) {
            // Repeated <html> and <body> tags add their attributes to the root one by one.
            cost += attributeCount * mergedRootAttributes;
            mergedRootAttributes += attributeCount;
            return;
        }
        impliedCloses(tag.tag);
        if (isVoid(tag.tag)) return;
        open.push_back(tag);
        const int index = formattingIndex(tag.tag);
        if (index >= 0) {
            // An equal entry is searched among the listed entries of the same tag, comparing
            // attribute by attribute (several steps each).
            cost += 8 * attributeCount * formattingAttributeSum[index];
            addFormatting(index, static_cast<std::uint32_t>(attributeCount));
        }
        if (isRawText(tag.tag)) {
            rawText = tag;
            rawTextMark = open.size();
        }
    }

    // The closes that a start tag certainly causes when the element it closes is the current one.
    void impliedCloses(GumboTag tag) {
        if (closesParagraph(tag) && topIs(GUMBO_TAG_P)) open.pop_back();
        switch (tag) {
            case GUMBO_TAG_LI:
                if (topIs(GUMBO_TAG_LI)) open.pop_back();
                break;
            case GUMBO_TAG_DD:
            case GUMBO_TAG_DT:
                if (topIs(GUMBO_TAG_DD) || topIs(GUMBO_TAG_DT)) open.pop_back();
                break;
            case GUMBO_TAG_H1:
            case GUMBO_TAG_H2:
            case GUMBO_TAG_H3:
            case GUMBO_TAG_H4:
            case GUMBO_TAG_H5:
            case GUMBO_TAG_H6:
                if (!open.empty() && isHeading(open.back().tag)) open.pop_back();
                break;
            case GUMBO_TAG_OPTION:
                if (topIs(GUMBO_TAG_OPTION)) open.pop_back();
                break;
            case GUMBO_TAG_OPTGROUP:
                if (topIs(GUMBO_TAG_OPTION)) open.pop_back();
                if (topIs(GUMBO_TAG_OPTGROUP)) open.pop_back();
                break;
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
                if (topIs(GUMBO_TAG_TD) || topIs(GUMBO_TAG_TH)) open.pop_back();
                break;
            case GUMBO_TAG_TR:
                if (topIs(GUMBO_TAG_TD) || topIs(GUMBO_TAG_TH)) open.pop_back();
                if (topIs(GUMBO_TAG_TR)) open.pop_back();
                break;
            case GUMBO_TAG_TBODY:
            case GUMBO_TAG_THEAD:
            case GUMBO_TAG_TFOOT:
                if (topIs(GUMBO_TAG_TD) || topIs(GUMBO_TAG_TH)) open.pop_back();
                if (topIs(GUMBO_TAG_TR)) open.pop_back();
                if (topIs(GUMBO_TAG_TBODY) || topIs(GUMBO_TAG_THEAD) || topIs(GUMBO_TAG_TFOOT)) open.pop_back();
                break;
            case GUMBO_TAG_A:
            case GUMBO_TAG_NOBR: {
                // A second <a> (or <nobr>) ends the first through the adoption agency algorithm.
                const int index = formattingIndex(tag);
                if (!formattingAttributes[index].empty()) {
                    cost += 8 * (open.size() + formattingCount);
                    removeFormatting(index);
                    if (topIs(tag)) open.pop_back();
                }
                break;
            }
            case GUMBO_TAG_BUTTON:
            case GUMBO_TAG_SELECT:
                if (topIs(tag)) open.pop_back();
                break;
            default: break;
        }
    }

    void endTag(std::size_t mark) {
        const Tag tag = classify(tagName(position + 2));
        const std::uint64_t attributeCount = attributes();
        const int index = formattingIndex(tag.tag);
        // Closing the current element finds it at once; anything else searches the open elements.
        if (index < 0 && !open.empty() && open.back() == tag) {
            cost += 1 + formattingCount;
        } else {
            chargeToken();
        }
        cost += attributeCount * (attributeCount - (attributeCount > 0 ? 1 : 0)) / 2;
        if (index >= 0) {
            // The adoption agency algorithm: up to eight rounds over the open elements and the list.
            cost += 8 * (open.size() + formattingCount);
            const bool closed = close(tag, mark);
            if (mark == 0 || closed) removeFormatting(index);
        } else {
            close(tag, mark);
        }
    }

    void comment() {
        const std::size_t start = position + 4;
        // "<!-->" and "<!--->" are complete comments; otherwise "-->" or "--!>" ends one.
        if (input.substr(start, 1) == ">") {
            position = start + 1;
            return;
        }
        if (input.substr(start, 2) == "->") {
            position = start + 2;
            return;
        }
        std::size_t end = start;
        while (true) {
            end = input.find("--", end);
            if (end == std::string_view::npos) {
                end = input.size();
                break;
            }
            if (input.substr(end + 2, 1) == ">") {
                end += 3;
                break;
            }
            if (input.substr(end + 2, 2) == "!>") {
                end += 4;
                break;
            }
            ++end;
        }
        chargeToken();
        cost += end - position;
        embeddedMarkup(start, end, open.size());
        position = end;
    }

    void skipRegion(std::size_t start, std::string_view terminator) {
        const std::size_t found = input.find(terminator, start);
        const std::size_t end = found == std::string_view::npos ? input.size() : found + terminator.size();
        chargeToken();
        cost += end - position;
        embeddedMarkup(start, end, open.size());
        position = end;
    }

    // Inside script, style, textarea and the like only the matching end tag counts; elements the
    // model opened inside stay open, since gumbo may have read them as markup after all.
    void scanRawText() {
        const std::size_t start = position;
        std::size_t end = input.size();
        std::size_t search = position;
        while (true) {
            const std::size_t candidate = input.find("</", search);
            if (candidate == std::string_view::npos) break;
            std::size_t nameEnd = candidate + 2;
            while (nameEnd < input.size() && !isTagSpace(at(nameEnd)) && at(nameEnd) != '/' && at(nameEnd) != '>')
                ++nameEnd;
            if (rawText->tag != GUMBO_TAG_PLAINTEXT
                && classify(input.substr(candidate + 2, nameEnd - candidate - 2)) == *rawText) {
                end = candidate;
                break;
            }
            search = candidate + 2;
        }
        chargeText(end - start);
        embeddedMarkup(start, end, rawTextMark);
        position = end;
        if (end < input.size()) {
            rawText.reset();
            endTag(rawTextMark - 1);
        }
    }
};

}  // namespace

std::uint64_t HTMLParseCost::estimate(std::string_view html, std::uint64_t ceiling) {
    return Estimator(html, ceiling).run();
}

}  // namespace inkwarden
