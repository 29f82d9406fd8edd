#include "InkwardenCore/TextDecoding.h"

#include <gtest/gtest.h>

namespace inkwarden {
namespace {

TEST(TextDecoding, ValidatesUTF8Strictly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\u00E9\u20AC\U0001F680", true},
        {std::string("a\0b", 3), true},
        {"\xE9", false},                  // a lone Latin-1 byte
        {"\xC3", false},                  // truncated sequence
        {"\xC0\xAF", false},              // overlong "/"
        {"\xE0\x80\xAF", false},          // overlong, three bytes
        {"\xED\xA0\x80", false},          // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF5\x80\x80\x80", false},      // lead byte that never occurs
        {"\xE2\x82", false},              // cut in the middle
        {"\xE2\x28\xA1", false},          // bad continuation
        {"\xF0\x9F\x9A\x80", true},       // U+1F680
        {"\xEF\xBF\xBF", true},           // U+FFFF is a valid scalar value
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUTF8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(TextDecoding, FallsBackToLatin1AndDropsAByteOrderMark) {
    EXPECT_EQ(decodeDocumentText("caf\xE9"), "caf\u00E9");
    EXPECT_EQ(decodeDocumentText("\x80\xFF a"), "\u0080\u00FF a");
    EXPECT_EQ(decodeDocumentText("caf\u00E9"), "caf\u00E9");
    EXPECT_EQ(decodeDocumentText("\xEF\xBB\xBF---\na\n---\n"), "---\na\n---\n");
    // Invalid UTF-8 with something that looks like a byte-order mark keeps it, read as Latin-1.
    EXPECT_EQ(decodeDocumentText("\xEF\xBB\xBF\xE9"), "\u00EF\u00BB\u00BF\u00E9");
}

}  // namespace
}  // namespace inkwarden
