#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// The messages between the render service and its helper process, over one stream socket. The
// service sends a request and reads the reply before it sends the next; a helper answers requests
// one at a time until its input ends. Both ends are the same build, so the frames carry no version.

// One document's text to render, with the processor time the helper may spend on it.
struct RenderHelperRequest {
    std::string text;
    std::chrono::seconds cpuLimit{0};
};

// The rendered fragment; exiting says the helper ends after this reply, to give back the memory
// that a large render left behind.
struct RenderHelperReply {
    std::string html;
    bool exiting = false;
    // The helper keeps the heap of a large render for the next one instead of giving it back.
    bool holdsLargeHeap = false;
};

// Largest text or fragment a frame may carry: well above what the byte limit of documents lets a
// render produce, and low enough that a corrupt length cannot make the reader allocate without end.
inline constexpr std::uint64_t maxRenderHelperFrameBytes = std::uint64_t{1} << 32;

// Sends a request for text with its processor time limit on fd; false when the other end is gone
// or the write failed.
bool writeRenderHelperRequest(int fd, std::string_view text, std::chrono::seconds cpuLimit);
// Reads one request from fd; nothing at the end of input or on a malformed frame.
std::optional<RenderHelperRequest> readRenderHelperRequest(int fd);
// Sends reply on fd; false when the other end is gone or the write failed.
bool writeRenderHelperReply(int fd, const RenderHelperReply& reply);
// Reads one reply from fd; nothing when the helper ended before a whole reply arrived.
std::optional<RenderHelperReply> readRenderHelperReply(int fd);

}  // namespace inkwarden
