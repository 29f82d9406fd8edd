/*
 * Checks the emoji shortcode table. find maps exact GitHub names to their characters and returns
 * nullopt for anything else. replace appends the text to its output with listed names between
 * colons swapped, and reports whether any were.
 */
#include "InkwardenCore/EmojiShortcodes.h"

#include <gtest/gtest.h>

#include <string>

namespace inkwarden {
namespace {

TEST(EmojiShortcodes, FindsGitHubNamesOnly) {
    // Names with every character the list uses, at both ends of its sort order.
    EXPECT_EQ(EmojiShortcodes::find("+1"), "\U0001F44D");
    EXPECT_EQ(EmojiShortcodes::find("-1"), "\U0001F44E");
    EXPECT_EQ(EmojiShortcodes::find("100"), "\U0001F4AF");
    EXPECT_EQ(EmojiShortcodes::find("t-rex"), "\U0001F996");
    EXPECT_EQ(EmojiShortcodes::find("white_check_mark"), "\u2705");
    EXPECT_EQ(EmojiShortcodes::find("zzz"), "\U0001F4A4");
    for (const char* unknown : {"", "Heart", "heart ", ":heart:", "no_such_emoji", "+", "zzzz"}) {
        EXPECT_EQ(EmojiShortcodes::find(unknown), std::nullopt) << unknown;
    }
}

// In a:b:tada: the colons pair from the left: b is listed, so :b: is replaced, and the trailing
// tada: keeps no opening colon.
TEST(EmojiShortcodes, ReplacesListedNamesBetweenColons) {
    struct Row {
        std::string text;
        std::string replaced;  // empty: nothing replaced
    };
    const Row rows[] = {
        {"no colon", ""},
        {"a :tada: b", "a \U0001F389 b"},
        {":tada::tada:", "\U0001F389\U0001F389"},
        {"a:b:tada:", "a\U0001F171\uFE0Ftada:"},
        {":not_an_emoji: :tada", ""},
        {"::", ""},
        {":Tada:", ""},
        {":" + std::string(100, 'a') + ":tada:", ":" + std::string(100, 'a') + "\U0001F389"},
        {"\xFF:tada:\xFE", "\xFF\U0001F389\xFE"},
    };
    for (const Row& row : rows) {
        std::string out = "keep";
        const bool replaced = EmojiShortcodes::replace(out, row.text);
        EXPECT_EQ(replaced, !row.replaced.empty()) << row.text;
        // When nothing is replaced, out stays as it was rather than being given a copy of the
        // text.
        EXPECT_EQ(out, replaced ? "keep" + row.replaced : "keep") << row.text;
    }
}

}  // namespace
}  // namespace inkwarden
