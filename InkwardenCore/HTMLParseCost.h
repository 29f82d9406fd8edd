#pragma once

#include <cstdint>
#include <string_view>

namespace inkwarden {

// Bounds the work of gumbo's tree builder before it runs. Gumbo follows the HTML standard's tree
// construction, which scans the stack of open elements and the list of active formatting elements
// for most tokens, compares every new attribute with the earlier ones of its tag, and merges
// attributes of repeated <html> tags one by one. Ordinary markup keeps these short, but a snippet of
// a few hundred kilobytes can make them quadratic: 100 000 nested <div>s take gumbo half a minute.
// The estimate replays a tokenizer-level model of the parse (a stack that pops only on end tags it
// can trust, the formatting list without its pruning) so that it never falls far below gumbo's work.
class HTMLParseCost {
public:
    // An upper estimate of gumbo's work for html parsed as a body fragment, in units of one scan
    // step (a few nanoseconds); counting stops soon after the total passes ceiling.
    static std::uint64_t estimate(std::string_view html, std::uint64_t ceiling);
};

}  // namespace inkwarden
