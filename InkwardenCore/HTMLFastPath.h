#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// Sanitises the few shapes that most raw HTML in real documents takes (<br>, <img ...>,
// <p align="center">, <a href><img></a>, <details>, <kbd>, comments, stray end tags) without
// building a parse tree. It accepts a snippet only when the HTML parser's tree construction would
// do nothing but nest its elements as written: well-nested ordinary elements, no character
// references, no tables, no raw-text elements, no paragraph closed implicitly. For every snippet
// it accepts, the result is byte for byte what the full sanitiser gives (a differential fuzz
// target and every raw HTML node of the corpus check this). Stateless; callable from any thread.
class HTMLFastPath {
public:
    // The sanitised serialisation of html, or nullopt when html is outside the shapes handled here.
    static std::optional<std::string> sanitize(std::string_view html);
};

}  // namespace inkwarden
