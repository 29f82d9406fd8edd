/*
 * Converts between absolute paths and "file:" URL strings, and checks whether text is made only of
 * URI characters with well-formed percent escapes. fileURLString writes each path byte as itself
 * when isPathCharacter accepts it and as an upper-case "%XX" escape otherwise; pathFromFileURL
 * checks the scheme and host, then decodes those escapes back into bytes. parsesAsURL accepts the
 * wider set that isURICharacter builds on the path set. No helper keeps state between calls.
 */
#include "InkwardenApp/Model/Files/FileURL.h"

namespace inkwarden {

namespace {

// Letters, digits and the listed punctuation pass unescaped; every other byte, space and bytes
// above 127 included, is escaped.
bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':  // unreserved
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':  // sub-delims
        case ':':
        case '@':
        case '/': return true;
        default: return false;
    }
}

bool isURICharacter(unsigned char c) {
    if (isPathCharacter(c)) return true;
    switch (c) {
        case '?':
        case '#':
        case '[':
        case ']':  // the gen-delims that paths leave out
            return true;
        default: return false;
    }
}

// Gives -1 for any non-hex character, which every caller treats as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// prefix is lower-case ASCII.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        // Only A to Z are folded, which is why prefix must already be lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return text.size() == lowerCase.size() && startsWithIgnoringCase(text, lowerCase);
}

}  // namespace

std::string fileURLString(const std::filesystem::path& path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::string& bytes = path.native();
    std::string url = "file://";
    url.reserve(url.size() + bytes.size());
    // Reading bytes as unsigned char keeps c >> 4 within 0 to 15; byte 0xC3 becomes "%C3".
    for (unsigned char c : bytes) {
        if (isPathCharacter(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 0xF];
        }
    }
    return url;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view url) {
    if (!startsWithIgnoringCase(url, "file:")) return std::nullopt;
    std::string_view rest = url.substr(5);
    // With "//" an authority comes first; without it, as in "file:/p", the rest must already start
    // the path.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // The cut comes before decoding, so an escaped "%3F" stays in the path as "?".
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            // No path holds a NUL, written raw (a JSON "\u0000" gives one) or escaped.
            if (rest[i] == '\0') return std::nullopt;
            path += rest[i];
            continue;
        }
        // Fewer than two characters follow the "%": in "/a%4", i is 2 and i + 2 is 4, equal to the
        // size, so nothing is returned.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, which is "/".
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return std::filesystem::path(std::move(path));
}

bool parsesAsURL(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
            // Skips the two hex digits just checked.
            i += 2;
        } else if (!isURICharacter(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace inkwarden
