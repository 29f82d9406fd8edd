// inkwarden-render: the command-line face of the rendering core.
//
//   inkwarden-render FILE             the HTML fragment of FILE (front matter stripped)
//   inkwarden-render --sanitize FILE  the sanitised form of the raw HTML in FILE
//   inkwarden-render --page FILE      the complete page of FILE: shell, inlined style sheet and fonts
//
// FILE is read whole and decoded as the reader does (UTF-8, else ISO 8859-1). A file that cannot be
// read: one line on standard error, exit status 1. Bad usage: usage on standard error, status 2.

#include "InkwardenCore/HTMLSanitizer.h"
#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"
#ifdef INKWARDEN_RENDER_PAGE
#include "InkwardenApp/Model/PageTemplate.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::string_view usage =
    "usage: inkwarden-render FILE\n"
    "       inkwarden-render --sanitize FILE\n"
#ifdef INKWARDEN_RENDER_PAGE
    "       inkwarden-render --page FILE\n"
#endif
    "\n"
    "Writes the HTML fragment of the Markdown document FILE to standard output, or with --sanitize\n"
    "the sanitised form of the raw HTML in FILE"
#ifdef INKWARDEN_RENDER_PAGE
    ", or with --page the complete page as the reader shows it\n"
    "(automatic appearance)"
#endif
    ". FILE is decoded as UTF-8, else as ISO 8859-1.\n";

std::optional<std::string> readFile(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        std::fprintf(stderr, "inkwarden-render: %s: %s\n", path, std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "inkwarden-render: %s: %s\n", path, std::strerror(EISDIR));
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "inkwarden-render: %s: %s\n", path, std::strerror(errno ? errno : EACCES));
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) {
        std::fprintf(stderr, "inkwarden-render: %s: could not be read\n", path);
        return std::nullopt;
    }
    return bytes.str();
}

int run(std::string_view mode, const char* path) {
    std::optional<std::string> bytes = readFile(path);
    if (!bytes) return 1;
    const std::string text = inkwarden::decodeDocumentText(std::move(*bytes));
    std::string output;
    if (mode == "--sanitize") {
        output = inkwarden::HTMLSanitizer::sanitize(text);
    } else {
        output = inkwarden::MarkdownRenderer::render(inkwarden::MarkdownRenderer::stripFrontMatter(text));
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
#ifdef INKWARDEN_RENDER_PAGE
    if (argc == 3 && std::string_view(argv[1]) == "--page") return run(argv[1], argv[2]);
#endif
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}
