#include "InkwardenApp/Model/Page/ContentPlan.h"

#include <algorithm>
#include <vector>

namespace inkwarden {

namespace {

// html cut into a first part that ends at restStart and later parts of at least partBytes each,
// starting at the blocks from next on; cuts count from restStart.
FragmentParts cutAt(std::string_view html, std::size_t restStart, std::vector<FragmentBlock>::const_iterator next,
                    std::vector<FragmentBlock>::const_iterator end, std::size_t partBytes) {
    FragmentParts parts;
    parts.first = html.substr(0, restStart);
    parts.rest = html.substr(restStart);
    parts.restAt = ContentPlan::utf16Length(parts.first);
    std::size_t partStart = restStart;
    std::size_t units = 0;
    for (auto block = next; block != end; ++block) {
        const std::size_t offset = offsetIn(html, *block);
        if (offset - partStart < partBytes) continue;
        units += ContentPlan::utf16Length(html.substr(partStart, offset - partStart));
        if (!parts.cuts.empty()) parts.cuts += ',';
        parts.cuts += std::to_string(units);
        partStart = offset;
    }
    return parts;
}

// html's blocks, with the first that starts at or after bytes; none when html is not longer than
// bytes, does not split, or has no block starting there.
struct BlocksFrom {
    std::vector<FragmentBlock> blocks;
    std::size_t next = 0;  // the index of that first block

    std::vector<FragmentBlock>::const_iterator nextBlock() const { return blocks.cbegin() + next; }
};
std::optional<BlocksFrom> blocksFrom(std::string_view html, std::size_t bytes) {
    if (html.size() <= bytes) return std::nullopt;
    std::optional<std::vector<FragmentBlock>> blocks = FragmentBlocks::split(html);
    if (!blocks) return std::nullopt;
    const auto next = std::find_if(blocks->cbegin(), blocks->cend(),
                                   [&](const FragmentBlock& block) { return offsetIn(html, block) >= bytes; });
    if (next == blocks->cend()) return std::nullopt;
    const auto index = static_cast<std::size_t>(next - blocks->cbegin());
    return BlocksFrom{std::move(*blocks), index};
}

// Whether a and b hold the same text; at once when they view the same bytes, as a page's content
// and a pane's usually do.
bool sameText(std::string_view a, std::string_view b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

ContentPlan planTo(ContentPlan::Step step, bool keepPlace = false) {
    ContentPlan plan;
    plan.step = step;
    plan.keepPlace = keepPlace;
    return plan;
}

ContentPlan planTo(ContentPlan::Step step, std::optional<FragmentParts> parts) {
    ContentPlan plan = planTo(step);
    plan.parts = std::move(parts);
    return plan;
}

}  // namespace

ContentPlan ContentPlan::make(const PageHolding& holding, std::string_view next) {
    const bool changed = !holding.shown || !sameText(*holding.shown, next) || holding.folderChanged;
    if (!changed) return {};
    // The notice stands for content that may be what held the page: only different content, on a
    // new page, replaces it, and there is no place in the notice to keep.
    if (holding.showsNotice) return planTo(Step::loadPage);
    // A page keeps the base URL of the load that made it, so a document from another folder needs
    // a whole new page for its relative images and links to resolve.
    if (holding.folderChanged) return planTo(Step::loadPage, true);
    if (holding.loading) {
        // Until a load has finished, page calls still reach the previous document and the load
        // would then cover what they did: a load already carrying this fragment, or its start, is
        // enough, anything else restarts the load with it.
        if (sameText(*holding.loading, next)) return {};
        if (std::optional<FragmentParts> rest = extensionOf(*holding.loading, next)) {
            // Cut now, while the page loads, for when it is ready; a load showing only the start of
            // what it carries has its rest cut after that start then.
            return planTo(Step::followLoad, holding.loadShowsAll ? std::move(rest) : std::nullopt);
        }
        return planTo(Step::loadPage, true);
    }
    if (std::optional<FragmentParts> rest = holding.shown ? extensionOf(*holding.shown, next) : std::nullopt) {
        // What the page shows stays as it is, and the reader's place with it.
        return planTo(Step::appendRest, std::move(rest));
    }
    // A save changes a few blocks; the page re-reads, lays out and highlights only those. The page
    // checks that it shows the blocks described and refuses otherwise, and then gets the whole. A
    // run of changed blocks as long as a parted document is better sent as one, in parts.
    std::optional<BlockUpdate> blocks = holding.shown ? FragmentBlocks::update(*holding.shown, next) : std::nullopt;
    if (!blocks || blocks->html.size() > partedContentBytes) return planTo(Step::replace);
    ContentPlan plan = planTo(Step::updateBlocks);
    // The blocks kept at both ends are the same text in both fragments.
    const std::size_t start = static_cast<std::size_t>(blocks->html.data() - next.data());
    const std::size_t end = holding.shown->size() - (next.size() - start - blocks->html.size());
    plan.changedFrom = utf16Length(holding.shown->substr(0, start));
    plan.changedTo = plan.changedFrom + utf16Length(holding.shown->substr(start, end - start));
    plan.blocks = std::move(blocks);
    return plan;
}

// One unit per UTF-8 sequence, two for a sequence of four bytes.
std::size_t ContentPlan::utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

std::optional<FragmentParts> ContentPlan::partsOf(std::string_view html) {
    if (html.size() <= partedContentBytes) return std::nullopt;
    return cut(html, firstPartBytes, laterPartBytes);
}

std::optional<FragmentParts> ContentPlan::restAfter(std::string_view html, std::size_t shownBytes) {
    return cutAfter(html, shownBytes, laterPartBytes);
}

std::optional<FragmentParts> ContentPlan::extensionOf(std::string_view shown, std::string_view next) {
    if (next.size() <= shown.size() + partedContentBytes || !next.starts_with(shown)) return std::nullopt;
    return cutAfter(next, shown.size(), laterPartBytes);
}

std::optional<FragmentParts> ContentPlan::cut(std::string_view html, std::size_t firstBytes, std::size_t partBytes) {
    const std::optional<BlocksFrom> from = blocksFrom(html, firstBytes);
    if (!from) return std::nullopt;
    return cutAt(html, offsetIn(html, *from->nextBlock()), from->nextBlock(), from->blocks.cend(), partBytes);
}

std::optional<FragmentParts> ContentPlan::cutAfter(std::string_view html, std::size_t shownBytes,
                                                   std::size_t partBytes) {
    const std::optional<BlocksFrom> from = blocksFrom(html, shownBytes);
    if (!from) return std::nullopt;
    // A fragment that ends a document ends its last block with one line feed where the longer one
    // has a blank line before its next block: the page adds that text to its last text node, as
    // one parse of the whole would have it.
    const std::string_view gap = html.substr(shownBytes, offsetIn(html, *from->nextBlock()) - shownBytes);
    if (gap.find_first_not_of(" \t\n\r\f") != std::string_view::npos) return std::nullopt;
    return cutAt(html, shownBytes, from->nextBlock(), from->blocks.cend(), partBytes);
}

}  // namespace inkwarden
