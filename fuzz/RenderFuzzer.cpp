// libFuzzer target: any bytes through the reader's whole rendering path (decoding, front matter,
// Markdown, sanitiser) must neither crash nor hang, and rendering must be deterministic.

#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = inkwarden::decodeDocumentText(std::string(reinterpret_cast<const char*>(data), size));
    if (!inkwarden::isValidUTF8(text)) std::abort();
    const std::string markdown = inkwarden::MarkdownRenderer::stripFrontMatter(text);
    if (markdown.size() > text.size()) std::abort();
    const std::string html = inkwarden::MarkdownRenderer::render(markdown);
    if (html != inkwarden::MarkdownRenderer::render(markdown)) std::abort();
    return 0;
}
