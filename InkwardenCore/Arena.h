#pragma once

#include <cstddef>
#include <string_view>

namespace inkwarden {

// A bump allocator: memory comes from a chain of blocks and is released all at once when the arena
// goes. Individual frees are no-ops, which suits a parse tree that lives and dies as one piece.
class Arena {
public:
    Arena() = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // size bytes aligned for any fundamental type, or nullptr when the system has no memory left.
    void* tryAllocate(std::size_t size) noexcept;
    // Like tryAllocate, but throws std::bad_alloc instead of returning nullptr.
    void* allocate(std::size_t size);
    // A copy of text that lives as long as the arena.
    std::string_view copy(std::string_view text);
    // The total of all sizes requested so far (frees do not reduce it).
    std::size_t bytesRequested() const { return requested; }

private:
    struct Block;
    Block* blocks = nullptr;
    std::byte* cursor = nullptr;
    std::byte* limit = nullptr;
    std::size_t nextBlockSize = 8 * 1024;
    std::size_t requested = 0;
};

}  // namespace inkwarden
