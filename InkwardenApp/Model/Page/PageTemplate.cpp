#include "InkwardenApp/Model/Page/PageTemplate.h"

#include "InkwardenApp/Model/Page/ResourceBundle.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenCore/TextDecoding.h"

#include <glib.h>

#include <fstream>
#include <iterator>

namespace inkwarden {

namespace {

std::optional<std::string> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> readUTF8(const std::filesystem::path& path) {
    auto bytes = readBytes(path);
    if (!bytes || !isValidUTF8(*bytes)) return std::nullopt;
    return bytes;
}

std::string base64(std::string_view bytes) {
    const GLibPtr<char> encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return encoded.get();
}

void replaceAll(std::string& text, std::string_view needle, std::string_view replacement) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t found; (found = text.find(needle, from)) != std::string::npos; from = found + needle.size()) {
        result.append(text, from, found - from);
        result.append(replacement);
    }
    if (from == 0) return;
    result.append(text, from, std::string::npos);
    text = std::move(result);
}

}  // namespace

PageAssets loadPageAssets(const std::filesystem::path& resourceBase) {
    PageAssets assets;
    assets.styleSheet = readUTF8(resourceBase / "styles" / "inkwarden.css").value_or("/* CSS not found */");
    for (const PageFont& font : pageFonts) {
        const auto bytes = readBytes(resourceBase / "fonts" / font.file);
        if (!bytes) continue;
        const std::string needle = "url('" + std::string(font.reference) + "') format('truetype')";
        const std::string replacement = "url('data:font/ttf;base64," + base64(*bytes) + "') format('truetype')";
        replaceAll(assets.styleSheet, needle, replacement);
    }
    assets.highlighterScript = readUTF8(resourceBase / "js" / "highlight.min.js").value_or("");
    return assets;
}

const PageAssets& pageAssets() {
    static const PageAssets assets = loadPageAssets(resourceBundle().resourceBase());
    return assets;
}

std::string themeAttribute(std::optional<AppearanceMode> mode) {
    if (!mode || *mode == AppearanceMode::automatic) return "";
    return " data-theme=\"" + std::string(rawValue(*mode)) + "\"";
}

std::string buildPageHTML(std::string_view fragment, std::string_view themeAttribute) {
    constexpr std::string_view start = "<!DOCTYPE html>\n<html lang=\"en\"";
    constexpr std::string_view head =
        ">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
        "style-src 'unsafe-inline'; font-src data:; img-src file: data: https: http:; base-uri 'none'; "
        "object-src 'none'; frame-src 'none'; form-action 'none';\">\n<style>";
    constexpr std::string_view body = "</style>\n</head>\n<body>\n<article id=\"content\">";
    constexpr std::string_view end = "</article>\n</body>\n</html>";

    const std::string& styleSheet = pageAssets().styleSheet;
    std::string page;
    page.reserve(start.size() + themeAttribute.size() + head.size() + styleSheet.size() + body.size() + fragment.size()
                 + end.size());
    page.append(start).append(themeAttribute).append(head).append(styleSheet).append(body).append(fragment).append(end);
    return page;
}

}  // namespace inkwarden
