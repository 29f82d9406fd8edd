// inkwarden-render: the command-line face of the rendering core.
//
//   inkwarden-render FILE             the HTML fragment of FILE (front matter as a card)
//   inkwarden-render --commonmark FILE  the same without GitHub's additions (front matter stripped)
//   inkwarden-render --sanitize FILE  the sanitised form of the raw HTML in FILE
//   inkwarden-render --page FILE      the complete page of FILE: shell, inlined style sheet and fonts
//
// FILE is read as the reader does: a regular file of at most 10 000 000 bytes, decoded as UTF-8,
// else ISO 8859-1. A file that cannot be read (missing, a directory, a FIFO or device, too large):
// one line on standard error, exit status 1. Bad usage: usage on standard error, status 2.

#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"
#ifdef INKWARDEN_RENDER_PAGE
#include "InkwardenApp/Model/Page/PageTemplate.h"
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view usage =
    "usage: inkwarden-render FILE\n"
    "       inkwarden-render --commonmark FILE\n"
    "       inkwarden-render --sanitize FILE\n"
#ifdef INKWARDEN_RENDER_PAGE
    "       inkwarden-render --page FILE\n"
#endif
    "\n"
    "Writes the HTML fragment of the Markdown document FILE to standard output (with --commonmark\n"
    "without GitHub's additions: footnotes, alerts, emoji, bare links, captions, front matter card),\n"
    "or with --sanitize\n"
    "the sanitised form of the raw HTML in FILE"
#ifdef INKWARDEN_RENDER_PAGE
    ", or with --page the complete page as the reader shows it\n"
    "(automatic appearance)"
#endif
    ". FILE is decoded as UTF-8, else as ISO 8859-1.\n";

// The largest document the reader opens; the tool holds to the same limit.
constexpr off_t maxDocumentBytes = 10'000'000;

// One line on standard error naming path.
std::nullopt_t fail(const char* path, const char* reason) {
    std::fprintf(stderr, "inkwarden-render: %s: %s\n", path, reason);
    return std::nullopt;
}

// Reads path as the reader's render service does: regular files only (a FIFO would wait for a
// writer and /dev/zero never ends), at most maxDocumentBytes, decided on the attributes before a
// byte is read and checked again on the file actually opened.
std::optional<std::string> readFile(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return fail(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail(path, "not a regular file");
    if (info.st_size > maxDocumentBytes) return fail(path, "larger than the 10000000-byte limit");

    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(path, std::strerror(errno));
    std::optional<std::string> bytes;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        fail(path, "not a regular file");
    } else {
        // Sized by the file, with one byte more to see it grow; a file that grows while it is read is
        // followed up to one byte past the limit, which tells a file that grew beyond it. (A buffer
        // of the limit's size cost every run 35 ms of zeroing before the first byte.)
        const std::size_t limit = static_cast<std::size_t>(maxDocumentBytes) + 1;
        std::string buffer(std::min(static_cast<std::size_t>(opened.st_size) + 1, limit), '\0');
        std::size_t total = 0;
        ssize_t got = 0;
        for (;;) {
            if (total == buffer.size()) {
                if (buffer.size() == limit) break;
                buffer.resize(std::min(buffer.size() * 2, limit));
            }
            got = read(fd, buffer.data() + total, buffer.size() - total);
            if (got == 0) break;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            total += static_cast<std::size_t>(got);
        }
        if (got < 0) {
            fail(path, std::strerror(errno));
        } else if (total > static_cast<std::size_t>(maxDocumentBytes)) {
            fail(path, "larger than the 10000000-byte limit");
        } else {
            buffer.resize(total);
            bytes = std::move(buffer);
        }
    }
    close(fd);
    return bytes;
}

int run(std::string_view mode, const char* path) {
    std::optional<std::string> bytes = readFile(path);
    if (!bytes) return 1;
    const std::string text = inkwarden::decodeDocumentText(std::move(*bytes));
    std::string output;
    if (mode == "--sanitize") {
        output = inkwarden::HTMLSanitizer::sanitize(text);
    } else {
        const auto additions =
            mode == "--commonmark" ? inkwarden::GitHubAdditions::off : inkwarden::GitHubAdditions::on;
        output = inkwarden::MarkdownRenderer::renderDocument(text, additions).html;
#ifdef INKWARDEN_RENDER_PAGE
        if (mode == "--page") output = inkwarden::buildPageHTML(output, inkwarden::themeAttribute(std::nullopt));
#endif
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (argc == 2 && !std::string_view(argv[1]).starts_with("--")) return run("", argv[1]);
    if (argc == 3 && std::string_view(argv[1]) == "--sanitize") return run(argv[1], argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--commonmark") return run(argv[1], argv[2]);
#ifdef INKWARDEN_RENDER_PAGE
    if (argc == 3 && std::string_view(argv[1]) == "--page") return run(argv[1], argv[2]);
#endif
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}
