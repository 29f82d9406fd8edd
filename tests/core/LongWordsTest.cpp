#include "InkwardenCore/LongWords.h"

#include "InkwardenCore/MarkdownRenderer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace inkwarden {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

std::string span(std::string_view inner) { return "<span class=\"long-word\">" + std::string(inner) + "</span>"; }

struct LongWordRow {
    const char* name;
    std::string text;
    std::string html;
};

class LongWordsTest : public ::testing::TestWithParam<LongWordRow> {};

TEST_P(LongWordsTest, CutsLongRunsOfLettersAndEscapesTheRest) {
    std::string out = "before";
    LongWords::appendEscapedText(out, GetParam().text);
    EXPECT_EQ(out, "before" + GetParam().html);
}

const std::string a512 = repeat("a", 512);
const std::string ethiopic170 = repeat("\u1200", 170);  // three bytes each

INSTANTIATE_TEST_SUITE_P(
    LongWords, LongWordsTest,
    ::testing::Values(
        LongWordRow{"OrdinaryWordsStayAsTheyAre", repeat("word ", 400) + "<&>", repeat("word ", 400) + "&lt;&amp;&gt;"},
        LongWordRow{"ARunOneShortOfTheLimit", "x " + repeat("a", 1023) + "!", "x " + repeat("a", 1023) + "!"},
        LongWordRow{"ARunAtTheLimit", repeat("a", 1024), span(a512 + "<wbr>" + a512)},
        LongWordRow{"EscapedTextAroundARun", "<&" + repeat("a", 1100) + "\"",
                    "&lt;&amp;" + span(a512 + "<wbr>" + a512 + "<wbr>" + repeat("a", 76)) + "&quot;"},
        LongWordRow{"DigitsAndCapitalsBelongToTheRun", repeat("Ab9", 400),
                    span(repeat("Ab9", 170) + "Ab<wbr>9" + repeat("Ab9", 170) + "A<wbr>b9" + repeat("Ab9", 58))},
        LongWordRow{"EachRunOnItsOwn", repeat("a", 1100) + "-" + repeat("b", 1030),
                    span(a512 + "<wbr>" + a512 + "<wbr>" + repeat("a", 76)) + "-" +
                        span(repeat("b", 512) + "<wbr>" + repeat("b", 512) + "<wbr>" + "bbbbbb")},
        LongWordRow{"CutsFallBetweenCharacters", repeat("\u1200", 400),
                    span(ethiopic170 + "<wbr>" + ethiopic170 + "<wbr>" + repeat("\u1200", 60))},
        // A combining mark joins the letter before it: the run ends there and nothing is cut.
        LongWordRow{"AMarkEndsARun", repeat("a", 600) + "\u0301" + repeat("a", 600),
                    repeat("a", 600) + "\u0301" + repeat("a", 600)},
        // Thai has no spaces between words; the engine finds its breaks by dictionary.
        LongWordRow{"ThaiIsLeftToTheEngine", repeat("\u0e01\u0e32", 400), repeat("\u0e01\u0e32", 400)}),
    test::CaseName());

TEST(LongWordsRendering, TextAndCodeSpansAreCutCodeBlocksAreNot) {
    const std::string word = repeat("a", 1024);
    EXPECT_EQ(MarkdownRenderer::render("# Exact\n\n" + word + " `" + word + "`\n\n```\n" + word + "\n```\n"),
              "<h1 id=\"exact\">Exact</h1>\n\n<p>" + span(a512 + "<wbr>" + a512) + " <code>" +
                  span(a512 + "<wbr>" + a512) + "</code></p>\n\n<pre><code>" + word + "\n</code></pre>\n");
}

}  // namespace
}  // namespace inkwarden
