#include "InkwardenCore/LongWords.h"

#include "InkwardenCore/HTMLEscaping.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace inkwarden::LongWords {

namespace {

bool isWordCharacter(UChar32 c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
        case U_LB_ALPHABETIC:
        case U_LB_HEBREW_LETTER:
        case U_LB_NUMERIC: return true;
        default: return false;
    }
}

// The run of word characters around the character that holds byte at, as [first, end); empty
// when that character is not one.
struct Run {
    std::size_t first = 0;
    std::size_t end = 0;
};

Run runAround(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = static_cast<int32_t>(at);
    U8_SET_CP_START(bytes, 0, start);
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !isWordCharacter(c)) return {};
    int32_t first = start;
    while (first > 0) {
        int32_t before = first;
        U8_PREV(bytes, 0, before, c);
        if (c < 0 || !isWordCharacter(c)) break;
        first = before;
    }
    int32_t end = next;
    while (end < length) {
        int32_t after = end;
        U8_NEXT(bytes, after, length, c);
        if (c < 0 || !isWordCharacter(c)) break;
        end = after;
    }
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

// The first run of at least longWordBytes in text from `from` on. Such a run holds one of every
// longWordBytes-th byte, so only those are looked at: ordinary text costs a few steps per sample.
Run firstLongRun(std::string_view text, std::size_t from) {
    for (std::size_t at = from + longWordBytes - 1; at < text.size(); at += longWordBytes) {
        const Run run = runAround(text, at);
        if (run.end - run.first >= longWordBytes && run.first >= from) return run;
        if (run.end > at) at = run.end - 1;  // the next sample lies beyond this short run's end
    }
    return {};
}

void appendCut(std::string& out, std::string_view run) {
    out.append("<span class=\"");
    out.append(spanClass);
    out.append("\">");
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
    std::size_t start = 0;
    while (run.size() - start > pieceBytes) {
        // Cut between characters, never inside one.
        auto cut = static_cast<int32_t>(start + pieceBytes);
        U8_SET_CP_START(bytes, 0, cut);
        out.append(run.substr(start, static_cast<std::size_t>(cut) - start));
        out.append("<wbr>");
        start = static_cast<std::size_t>(cut);
    }
    out.append(run.substr(start));
    out.append("</span>");
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
    if (text.size() < longWordBytes) {
        appendEscapedHTML(out, text);
        return;
    }
    std::size_t done = 0;
    for (Run run = firstLongRun(text, 0); run.end > run.first; run = firstLongRun(text, done)) {
        appendEscapedHTML(out, text.substr(done, run.first - done));
        // Letters and digits need no escaping.
        appendCut(out, text.substr(run.first, run.end - run.first));
        done = run.end;
    }
    appendEscapedHTML(out, text.substr(done));
}

}  // namespace inkwarden::LongWords
