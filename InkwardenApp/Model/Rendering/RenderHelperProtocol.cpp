/*
 * Frames render requests and replies on a stream socket. Each frame is a FrameHeader, sent as its
 * raw in-memory bytes so both ends must share its layout, followed by length payload bytes.
 * Writers take length from the payload and send both parts in full. Readers check the expected
 * magic and the length cap before they allocate the payload, so a frame of the wrong kind or with
 * an oversized length yields nothing. The header's word carries the CPU limit in seconds in a
 * request and flag bits in a reply.
 */
#include "InkwardenApp/Model/Rendering/RenderHelperProtocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace inkwarden {

namespace {

constexpr std::uint32_t requestMagic = 0x49575251;  // "IWRQ"
constexpr std::uint32_t replyMagic = 0x49575250;    // "IWRP"
// Reply flag bits, OR-ed into the header word; each is its own bit, so both can be set at once.
constexpr std::uint32_t replyExiting = 1;
constexpr std::uint32_t replyHoldsLargeHeap = 2;

// A frame's fixed part: its kind, a word of flags or limits, and the length of the bytes after it.
struct FrameHeader {
    std::uint32_t magic = 0;
    std::uint32_t word = 0;
    std::uint64_t length = 0;
};

// send(2) rather than write(2): a peer that has gone must fail the call with EPIPE, not raise
// SIGPIPE, which would end the application.
bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        // Interrupted before anything went out: try the same range again.
        if (sent < 0 && errno == EINTR) continue;
        // A zero return counts as failure, so the loop cannot spin without progress.
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end closed before size bytes arrived, for example mid-frame; that
        // fails the whole read rather than returning a short one.
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeFrame(int fd, FrameHeader header, std::string_view payload) {
    // length always comes from the payload and overrides whatever the caller set; the callers pass
    // 0.
    header.length = payload.size();
    return sendAll(fd, &header, sizeof header) && sendAll(fd, payload.data(), payload.size());
}

std::optional<FrameHeader> readHeader(int fd, std::uint32_t magic) {
    FrameHeader header;
    if (!receiveAll(fd, &header, sizeof header)) return std::nullopt;
    // Checked before readPayload allocates anything. On a rejected header the unread payload stays
    // in the stream, so the connection is out of step afterwards.
    if (header.magic != magic || header.length > maxRenderHelperFrameBytes) return std::nullopt;
    return header;
}

std::optional<std::string> readPayload(int fd, const FrameHeader& header) {
    // The cap in readHeader bounds this allocation; an empty payload reads nothing and succeeds.
    std::string payload(static_cast<std::size_t>(header.length), '\0');
    if (!receiveAll(fd, payload.data(), payload.size())) return std::nullopt;
    return payload;
}

}  // namespace

bool writeRenderHelperRequest(int fd, std::string_view text, std::chrono::seconds cpuLimit) {
    // The limit rides in the header word as whole seconds, and writeFrame fills in length.
    return writeFrame(fd, {requestMagic, static_cast<std::uint32_t>(cpuLimit.count()), 0}, text);
}

std::optional<RenderHelperRequest> readRenderHelperRequest(int fd) {
    const auto header = readHeader(fd, requestMagic);
    if (!header) return std::nullopt;
    auto text = readPayload(fd, *header);
    if (!text) return std::nullopt;
    // The word is read back as a count of seconds.
    return RenderHelperRequest{std::move(*text), std::chrono::seconds(header->word)};
}

bool writeRenderHelperReply(int fd, const RenderHelperReply& reply) {
    // For example, exiting and holdsLargeHeap both true give flags 1 | 2 = 3.
    const std::uint32_t flags = (reply.exiting ? replyExiting : 0) | (reply.holdsLargeHeap ? replyHoldsLargeHeap : 0);
    return writeFrame(fd, {replyMagic, flags, 0}, reply.html);
}

std::optional<RenderHelperReply> readRenderHelperReply(int fd) {
    const auto header = readHeader(fd, replyMagic);
    if (!header) return std::nullopt;
    auto html = readPayload(fd, *header);
    if (!html) return std::nullopt;
    // Each flag is tested on its own, so a word of 3 sets both fields and any other bits are
    // ignored.
    return RenderHelperReply{std::move(*html), (header->word & replyExiting) != 0,
                             (header->word & replyHoldsLargeHeap) != 0};
}

}  // namespace inkwarden
