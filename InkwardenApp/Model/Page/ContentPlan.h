#pragma once

#include "InkwardenApp/Model/Page/FragmentBlocks.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// A long fragment cut for a page that shows its first part at once and appends the rest later.
struct FragmentParts {
    std::string_view first;  // views the fragment: its first blocks
    std::string_view rest;   // views the fragment: everything after first
    std::string cuts;        // where later parts of rest begin, in UTF-16 code units, comma-separated
    std::size_t restAt = 0;  // where rest begins in the fragment, in UTF-16 code units
};

// What a page holds when a pane hands it new content, as the plan sees it.
struct PageHolding {
    std::optional<std::string_view> shown;    // the fragment the page was last sent; none before any
    bool showsNotice = false;                 // it shows the notice of a page that stopped answering
    bool folderChanged = false;               // the new fragment comes from another folder
    std::optional<std::string_view> loading;  // what a whole-page load still under way carries
    bool loadShowsAll = true;                 // that load shows all it carries, none of it is held back
};

// How a page is brought from what it holds to a new fragment, decided by a pure function so that
// every case reads as a row of a table; the page object carries the plan out. The sizes at which
// a fragment is parted and the cutting live here together.
struct ContentPlan {
    // A fragment longer than this reaches the page as its first blocks of about firstPartBytes,
    // shown at once, and the rest in parts of about laterPartBytes that the page appends between
    // frames: styling and laying out a 10 MB document at once keeps it blank for many seconds.
    static constexpr std::size_t partedContentBytes = 256 * 1024;
    static constexpr std::size_t firstPartBytes = 64 * 1024;
    static constexpr std::size_t laterPartBytes = 64 * 1024;
    // A rest longer than this travels in pieces of at most this size that the page joins: the
    // engine takes about three times as long to pass one call of 14 MB as to pass it in pieces.
    static constexpr std::size_t contentPieceBytes = 1024 * 1024;

    enum class Step {
        keep,          // the page holds the fragment already, or a load that carries it
        loadPage,      // a whole new page: after a notice, into another folder, or restarting a load
        followLoad,    // the load under way carries the fragment's start: it grows into the fragment
        appendRest,    // the page shows the fragment's start: it appends the rest, keeping the place
        updateBlocks,  // only the blocks between kept ones at both ends travel
        replace,       // the whole content is replaced in the page as it stands
    };

    Step step = Step::keep;
    // loadPage: the reader's place is brought back once the new page has loaded.
    bool keepPlace = false;
    // followLoad: the rest after the load's part, when known already; appendRest: the rest after
    // what the page shows. Views the fragment. (A whole load or replacement cuts the fragment it
    // carries out, with partsOf.)
    std::optional<FragmentParts> parts;
    // updateBlocks: what changes; views the fragment.
    std::optional<BlockUpdate> blocks;
    // updateBlocks: where the changed blocks lie in the fragment shown, in UTF-16 code units, so
    // that a page still appending that fragment can change the text it has waiting.
    std::size_t changedFrom = 0;
    std::size_t changedTo = 0;

    // The plan for bringing a page that holds holding to next.
    static ContentPlan make(const PageHolding& holding, std::string_view next);

    // The length of text in UTF-16 code units, as the page's strings count it.
    static std::size_t utf16Length(std::string_view text);

    // html cut for a page when it is long enough to be parted.
    static std::optional<FragmentParts> partsOf(std::string_view html);
    // What a page that shows the first shownBytes of html appends to show all of it.
    static std::optional<FragmentParts> restAfter(std::string_view html, std::size_t shownBytes);
    // next cut after shown, when next starts with shown, shown ends where one of next's blocks
    // starts, and enough follows to be worth appending in parts: the page then keeps what it shows
    // and appends the rest, as it does after a parted load. This is how a document's opening,
    // shown while the whole rendered, grows into the whole.
    static std::optional<FragmentParts> extensionOf(std::string_view shown, std::string_view next);

    // html cut at block starts into a first part of at least firstBytes and later parts of at least
    // partBytes each; nullopt when html cannot be split or has nothing after its first part.
    static std::optional<FragmentParts> cut(std::string_view html, std::size_t firstBytes, std::size_t partBytes);
    // html cut after its first shownBytes, with later parts of at least partBytes, when those bytes
    // end where a block starts or only blank text lies between (which the page adds to its last
    // text node); nullopt otherwise, or when nothing follows.
    static std::optional<FragmentParts> cutAfter(std::string_view html, std::size_t shownBytes, std::size_t partBytes);
};

}  // namespace inkwarden
