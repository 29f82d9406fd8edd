/*
 * Checks DocumentOpening::of, which takes the text up to the first blank line at or after a byte
 * offset, skipping blank lines inside fenced code, and appends the link reference definitions that
 * appear later. A table of rows pins the cut rules and the cases with no opening. A second test
 * cuts the fixture documents at three offsets, renders each opening and requires its HTML to be a
 * prefix of the whole document's HTML.
 */
#include "InkwardenCore/DocumentOpening.h"

#include "InkwardenCore/MarkdownRenderer.h"
#include "support/CaseName.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

// One case: the text is cut at offset bytes, and opening is the expected result, or nullopt where
// the test expects no cut.
struct OpeningRow {
    const char* name;
    std::string text;
    std::size_t bytes;
    std::optional<std::string> opening;
};

class DocumentOpeningTest : public ::testing::TestWithParam<OpeningRow> {};

TEST_P(DocumentOpeningTest, EndsAtABlankLineOutsideCodeAndCarriesTheDefinitions) {
    EXPECT_EQ(DocumentOpening::of(GetParam().text, GetParam().bytes), GetParam().opening);
}

// In FirstBlankLineFromTheCut the cut is byte 5, just past the blank line at byte 4, so the next
// blank line, after three, ends the opening. OnlyBlankLineIsTheLast expects nullopt because the
// one blank line past the cut closes the text. ShorterThanTheCut expects nullopt because its ten
// bytes are fewer than 20.
INSTANTIATE_TEST_SUITE_P(
    DocumentOpening, DocumentOpeningTest,
    ::testing::Values(
        OpeningRow{"ShorterThanTheCut", "one\n\ntwo\n", 20, std::nullopt},
        OpeningRow{"FirstBlankLineFromTheCut", "one\n\ntwo\nthree\n\nfour\n\nfive\n", 5, "one\n\ntwo\nthree\n\n"},
        OpeningRow{"BlankLineWithSpacesAndCarriageReturn", "one\r\n  \r\ntwo\r\n", 3, "one\r\n  \r\n"},
        OpeningRow{"OnlyBlankLineIsTheLast", "one\n\ntwo\n\n", 5, std::nullopt},
        OpeningRow{"NotInsideBacktickFence", "```\na\n\nb\n```\n\nafter\n\nend\n", 1, "```\na\n\nb\n```\n\n"},
        OpeningRow{"TildeFenceClosedOnlyByALongerRun", "~~~~\na\n~~~\n\nb\n~~~~~\n\nend\n", 1,
                   "~~~~\na\n~~~\n\nb\n~~~~~\n\n"},
        OpeningRow{"IndentedBackticksAreNoFence", "    ```\n\nafter\n", 1, "    ```\n\n"},
        OpeningRow{"BackticksWithABacktickAfterAreInlineCode", "```a`\n\nafter\n", 1, "```a`\n\n"},
        OpeningRow{"UnclosedFenceHasNoCut", "```\na\n\nb\n\nc\n", 1, std::nullopt},
        OpeningRow{"DefinitionsFromAfterTheCut",
                   "See [the guide][g] and [x].\n\nmore\n\n[g]: https://example.org/guide \"Guide\"\n"
                   "   [x]: ./x.md\n",
                   1, "See [the guide][g] and [x].\n\n[g]: https://example.org/guide \"Guide\"\n   [x]: ./x.md\n"},
        OpeningRow{"NoDefinitionsFromCodeOrParagraphsOrWithoutDestination",
                   "intro\n\n```\n[a]: b\n```\ntext\n[c]: d\n\n[e]:\n    [f]: g\n[]: h\n> [i]: j\n", 1, "intro\n\n"},
        OpeningRow{"DefinitionsFollowingEachOther", "intro\n\n[a]: b\n[c\\]]: d\n", 1, "intro\n\n[a]: b\n[c\\]]: d\n"}),
    test::CaseName());

// Ordinary documents cut at a block end: the opening renders as the start of the whole.
TEST(DocumentOpening, RendersAsTheStartOfTheWholeForRealDocuments) {
    const std::vector<std::string> documents = test::fixtureDocuments();
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const std::string& text = documents[d];
        const std::string whole = MarkdownRenderer::render(text);
        for (const std::size_t bytes : {std::size_t{500}, std::size_t{2000}, std::size_t{4000}}) {
            const std::optional<std::string> opening = DocumentOpening::of(text, bytes);
            // No opening means there is no cut to compare, so that size is skipped.
            if (!opening) continue;
            const std::string start = MarkdownRenderer::render(*opening);
            EXPECT_TRUE(whole.starts_with(start)) << "document " << d << " cut at " << bytes;
        }
    }
}

}  // namespace
}  // namespace inkwarden
