/*
 * Tests front matter handling. find locates a block fenced by --- lines only at the very start,
 * and only with GitHub's additions on. parse classifies YAML as empty, a mapping or plain text,
 * and lists its top-level entries in order. title reads a title key only from a fenced block. The
 * last test feeds hostile YAML and requires each parse to end within a loose time bound.
 */
#include "InkwardenCore/FrontMatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace inkwarden {
namespace {

using Shape = ParsedFrontMatter::Shape;

TEST(FrontMatter, FindsTheBlockBetweenFences) {
    const auto block = FrontMatter::find("---\r\na: 1\r\n---\r\nbody", GitHubAdditions::on);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->yaml, "a: 1\r\n");
    // Offsets count the CRLFs: the opening fence takes 5 bytes, a: 1 with its line end 6, and the
    // closing fence 5, so the body starts at byte 16.
    EXPECT_EQ(block->bodyStart, 16u);
    EXPECT_FALSE(FrontMatter::find("---\r\na: 1\r\n---\r\nbody", GitHubAdditions::off));
    EXPECT_FALSE(FrontMatter::find("---", GitHubAdditions::on));
    EXPECT_FALSE(FrontMatter::find("x\n---\na\n---\n", GitHubAdditions::on));
}

TEST(FrontMatter, ReadsKeysInOrderWithScalarsAndNestedText) {
    const ParsedFrontMatter parsed = FrontMatter::parse(
        "title: 'Hello'\nnum: 0x1F\nlist:\n  - a\n  -   b\nmap: {x: 1}\nnone:\nblock: |\n  one\n  two\n"
        "? [complex, key]\n: v\n");
    EXPECT_EQ(parsed.shape, Shape::mapping);
    EXPECT_EQ(parsed.title, "Hello");
    // Each entry holds a key, its value text and a flag that is set for collections. Sequences and
    // flow mappings keep their source text with indentation trimmed, and a block scalar keeps its
    // final newline.
    const std::vector<FrontMatterEntry> expected{
        {"title", "Hello", false},       {"num", "0x1F", false},         {"list", "- a\n-   b", true},
        {"map", "{x: 1}", true},         {"none", "", false},            {"block", "one\ntwo\n", false},
        {"[complex, key]", "v", false},
    };
    EXPECT_EQ(parsed.entries, expected);
}

TEST(FrontMatter, AnythingElseIsEmptyOrText) {
    struct Row {
        std::string yaml;
        Shape shape;
    };
    const Row rows[] = {
        {"", Shape::empty},
        {"  \n\t\n", Shape::empty},
        {"# only a comment\n", Shape::empty},
        {"~\n", Shape::empty},
        {"{}\n", Shape::mapping},
        {"just text\n", Shape::text},
        {"- a\n- b\n", Shape::text},
        {"a: [unclosed\n", Shape::text},
        {"a: 1\n a: 2\n", Shape::text},
        {"\t- tab\n", Shape::text},
        {"a: *undefined\n", Shape::text},
        {std::string("a: \"\xFF\xFE\"\n"), Shape::mapping},  // bytes that are not UTF-8 are kept as they are
        {std::string("a: b\0c\n", 8), Shape::text},
    };
    // A null document (~) counts as empty and {} as a mapping. A top-level sequence, a tab in
    // indentation, an undefined alias or an embedded NUL each make the block text.
    for (const Row& row : rows) EXPECT_EQ(FrontMatter::parse(row.yaml).shape, row.shape) << row.yaml;
    EXPECT_EQ(FrontMatter::parse("a: 1\n").title, std::nullopt);
    EXPECT_EQ(FrontMatter::title("---\ntitle: T\n---\n"), "T");
    EXPECT_EQ(FrontMatter::title("title: T\n"), std::nullopt);
}

// The parser must not be a way to hold the renderer: deep nesting stops at yaml-cpp's depth limit
// (its recursion would otherwise overflow the stack), aliases are never expanded, and a block
// past the parsed length is shown as text unread. The bound is generous: finishing is what counts.
TEST(FrontMatterPathological, HostileYAMLEndsQuickly) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FrontMatter::parse("a: " + std::string(100000, '[')).shape, Shape::text);
    EXPECT_EQ(FrontMatter::parse("a: " + std::string(100000, '{')).shape, Shape::text);
    std::string nested = "a:\n";
    for (int i = 1; i < 3000; ++i) nested += std::string(i, ' ') + "- x\n";
    EXPECT_NE(FrontMatter::parse(nested).shape, Shape::empty);

    std::string laughs = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int i = 1; i < 30; ++i) {
        const std::string previous = "*a" + std::to_string(i - 1);
        laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + previous + ", " + previous + ", "
                  + previous + ", " + previous + "]\n";
    }
    const ParsedFrontMatter parsed = FrontMatter::parse(laughs);
    EXPECT_EQ(parsed.shape, Shape::mapping);
    EXPECT_EQ(parsed.entries.size(), 30u);

    // One line past longestParsed is enough for the block to be shown as text without being read.
    std::string huge;
    while (huge.size() <= FrontMatter::longestParsed) huge += "key: value\n";
    EXPECT_EQ(FrontMatter::parse(huge).shape, Shape::text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace inkwarden
