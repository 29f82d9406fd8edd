/*
 * Checks the conversion of absolute paths to file URLs and back. fileURLString must escape every
 * byte outside the path characters, including multi-byte and high bytes, with uppercase hex.
 * pathFromFileURL must accept only local file URLs: an empty or localhost host, any scheme case,
 * and the single-slash form. It drops query and fragment, and returns nullopt for anything else.
 */
#include "InkwardenApp/Model/Files/FileURL.h"

#include <gtest/gtest.h>

#include <string_view>

namespace inkwarden {
namespace {

TEST(FileURL, EncodesEveryByteOutsideThePathCharacters) {
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/Users/a/notes.md", "file:///Users/a/notes.md"},
        {"/a b/c%d?e#f.md", "file:///a%20b/c%25d%3Fe%23f.md"},
        {"/caf\xC3\xA9/\xE6\x97\xA5.md", "file:///caf%C3%A9/%E6%97%A5.md"},
        {"/keep/-._~!$&'()*+,;=:@", "file:///keep/-._~!$&'()*+,;=:@"},
        {"/bad\xFF"
         "byte\n",
         "file:///bad%FFbyte%0A"},
    };
    // Each case is checked in both directions, so the decoder must take back exactly what the
    // encoder produced.
    for (const auto& c : cases) {
        EXPECT_EQ(fileURLString(c.path), c.url) << c.path;
        EXPECT_EQ(pathFromFileURL(c.url), std::filesystem::path(c.path)) << c.url;
    }
}

// The %2f case shows that an escaped slash decodes to a real separator. The explicit length 11
// keeps the embedded NUL, so a literal NUL is refused just as %00 is.
TEST(FileURL, ReadsOnlyLocalFileURLs) {
    const struct {
        std::string_view url;
        std::optional<std::filesystem::path> path;
    } cases[] = {
        {"file://localhost/a.md", "/a.md"},
        {"FILE:///a%2fb.md", "/a/b.md"},
        {"file:/a.md", "/a.md"},
        {"file:///a.md?query#fragment", "/a.md"},
        {"file://server/a.md", std::nullopt},
        {"https://example.com/a.md", std::nullopt},
        {"/a.md", std::nullopt},
        {"file:a.md", std::nullopt},
        {"file://", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {std::string_view("file:///a\0b", 11), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pathFromFileURL(c.url), c.path) << c.url;
}

}  // namespace
}  // namespace inkwarden
