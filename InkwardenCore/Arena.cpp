#include "InkwardenCore/Arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace inkwarden {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kLargestBlock = 1024 * 1024;

constexpr std::size_t alignedSize(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

struct Arena::Block {
    Block* next;
};

Arena::~Arena() {
    while (blocks) {
        Block* next = blocks->next;
        std::free(blocks);
        blocks = next;
    }
}

void* Arena::tryAllocate(std::size_t size) noexcept {
    if (size > SIZE_MAX / 2) return nullptr;
    const std::size_t needed = alignedSize(std::max<std::size_t>(size, 1));
    requested += size;
    if (static_cast<std::size_t>(limit - cursor) < needed) {
        const std::size_t header = alignedSize(sizeof(Block));
        // A request larger than the usual block gets a block of its own; the current block keeps
        // serving the small requests that follow.
        const bool oversized = needed > nextBlockSize / 2;
        const std::size_t blockSize = oversized ? header + needed : nextBlockSize;
        auto* block = static_cast<Block*>(std::malloc(blockSize));
        if (!block) return nullptr;
        block->next = blocks;
        blocks = block;
        std::byte* start = reinterpret_cast<std::byte*>(block) + header;
        if (oversized) return start;
        cursor = start;
        limit = reinterpret_cast<std::byte*>(block) + blockSize;
        nextBlockSize = std::min(nextBlockSize * 2, kLargestBlock);
    }
    void* result = cursor;
    cursor += needed;
    return result;
}

void* Arena::allocate(std::size_t size) {
    void* result = tryAllocate(size);
    if (!result) throw std::bad_alloc();
    return result;
}

std::string_view Arena::copy(std::string_view text) {
    if (text.empty()) return {};
    auto* data = static_cast<char*>(allocate(text.size()));
    std::memcpy(data, text.data(), text.size());
    return {data, text.size()};
}

}  // namespace inkwarden
