#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkwarden {

// One top-level block of a document fragment: an element with the text that follows it up to the
// next top-level element (the first block also holds any text before it).
struct FragmentBlock {
    std::string_view html;  // views the fragment that was split
    std::string shape;      // its top-level nodes as the page sees them: tag names, "#" for text, comma-separated
};

// Where block starts in html, the fragment it was split from.
inline std::size_t offsetIn(std::string_view html, const FragmentBlock& block) {
    return static_cast<std::size_t>(block.html.data() - html.data());
}

// The part of a page's content that a new fragment changes: the page keeps its first keepFront and
// last keepBack blocks and replaces the blocks between them by html.
struct BlockUpdate {
    std::size_t keepFront = 0;
    std::size_t keepBack = 0;
    std::string_view html;   // views the new fragment
    std::string shownShape;  // the shapes of all blocks of the fragment the page shows, space-separated
};

// Splits rendered fragments into their top-level blocks, so that a page showing one fragment can
// be brought to the next by replacing only the blocks that differ. The split is taken only where
// an HTML parser starts the next block from its initial state: every element closed as written,
// and no element whose content a parser reads in a mode of its own (raw text, foreign content,
// templates, table parts) anywhere in the fragment.
class FragmentBlocks {
public:
    // The blocks of html in order, or nullopt when html has markup outside what the split trusts.
    static std::optional<std::vector<FragmentBlock>> split(std::string_view html);
    // What the page showing shown must replace to show next; nullopt when either fragment cannot be
    // split or no block at either end is kept (a whole replacement is then simpler).
    static std::optional<BlockUpdate> update(std::string_view shown, std::string_view next);
};

}  // namespace inkwarden
