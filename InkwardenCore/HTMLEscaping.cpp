#include "InkwardenCore/HTMLEscaping.h"

#include <array>

namespace inkwarden {

namespace {

// Entity for each byte that needs one, empty for the rest: one table lookup per byte.
constexpr std::array<std::string_view, 256> entityTable() {
    std::array<std::string_view, 256> table{};
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&quot;";
    table['\''] = "&#39;";
    return table;
}

constexpr auto entities = entityTable();

// The scan's hot loop tests one byte per entry of this table rather than the entity strings.
constexpr std::array<bool, 256> specialTable() {
    std::array<bool, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = !entities[i].empty();
    return table;
}

constexpr auto isSpecial = specialTable();

std::size_t firstSpecial(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (isSpecial[static_cast<unsigned char>(text[i])]) return i;
    }
    return std::string_view::npos;
}

void appendFrom(std::string& out, std::string_view text, std::size_t special) {
    std::size_t start = 0;
    while (special != std::string_view::npos) {
        out.append(text, start, special - start);
        out.append(entities[static_cast<unsigned char>(text[special])]);
        start = special + 1;
        special = firstSpecial(text, start);
    }
    out.append(text, start);
}

}  // namespace

void appendEscapedHTML(std::string& out, std::string_view text) { appendFrom(out, text, firstSpecial(text, 0)); }

std::string escapeHTML(std::string_view text) {
    const std::size_t special = firstSpecial(text, 0);
    if (special == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    appendFrom(out, text, special);
    return out;
}

}  // namespace inkwarden
