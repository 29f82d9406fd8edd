#pragma once

#include <string>

namespace inkwarden::test {

// A GitHub table of the given width with one body row. cmark-gfm 0.29 parses such tables in time
// quadratic in the number of columns: about 0.3 s for 10 000 columns here, 6 s for 40 000 and a
// quarter of a minute for 60 000.
inline std::string wideTable(int columns) {
    std::string header = "|";
    std::string delimiter = "|";
    std::string row = "|";
    for (int column = 0; column < columns; ++column) {
        header += "a|";
        delimiter += "-|";
        row += "b|";
    }
    return header + "\n" + delimiter + "\n" + row + "\n";
}

// Emphasis openers that never close: the parser keeps a delimiter and a node for each, so a
// document of these takes over a hundred times its size in memory while it renders.
inline std::string unclosedEmphasis(int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) text += "*a ";
    return text;
}

}  // namespace inkwarden::test
