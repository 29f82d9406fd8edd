#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// The "file:" URL of an absolute path, as stored in preferences and handed to other programs:
// "file://" followed by the path, every byte other than an RFC 3986 path character
// (unreserved, sub-delims, ":", "@", "/") percent-encoded in upper-case hex.
std::string fileURLString(const std::filesystem::path& path);

// The local path a "file:" URL names, percent escapes decoded; a query or fragment is not part of
// the path. Accepts "file:///p", "file://localhost/p" and "file:/p" (scheme in any case); gives
// nothing for any other scheme or host, a malformed escape, or an escaped NUL byte.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

// True when text is a URI reference as URL parsers take it (RFC 3986): an absolute URL of any
// scheme or a relative reference, made of URI characters only, every "%" starting a two-digit
// escape. Spaces, controls, non-ASCII bytes and the empty string do not parse.
bool parsesAsURL(std::string_view text);

}  // namespace inkwarden
