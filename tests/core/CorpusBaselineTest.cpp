// Every document of the shared corpus against the fragment an earlier build wrote for it
// (tests/fixtures/corpus-baseline.tsv, written by scripts/compare-corpus from that build's
// inkwarden-render): without GitHub's additions each renders byte for byte as it did, and with
// them so does each document that uses none of them. A renderer change that alters output on
// purpose rewrites the fixture with that script, which lists what changed where.

#include "InkwardenCore/MarkdownRenderer.h"
#include "InkwardenCore/TextDecoding.h"

#include "fuzz/RenderChecks.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

struct BaselineRow {
    std::string path;        // relative to the corpus folder
    std::uint64_t hash = 0;  // FNV-1a 64 of the baseline's fragment
    std::string constructs;  // GitHub's additions the document uses, comma-separated; "-" for none
};

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t value = 0xCBF29CE484222325ull;
    for (const char c : bytes) value = (value ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return value;
}

std::vector<BaselineRow> baselineRows() {
    std::vector<BaselineRow> rows;
    std::ifstream in(std::string(INKWARDEN_TEST_DIR) + "/fixtures/corpus-baseline.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        std::istringstream fields(line);
        BaselineRow row;
        std::string hash;
        std::getline(fields, row.path, '\t');
        std::getline(fields, hash, '\t');
        std::getline(fields, row.constructs, '\t');
        row.hash = std::stoull(hash, nullptr, 16);
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(CorpusBaseline, DocumentsWithoutGitHubAdditionsRenderAsBefore) {
    const auto corpus = test::wholeCorpus();
    if (!corpus) GTEST_SKIP() << test::wholeCorpusMissing();
    const std::vector<BaselineRow> rows = baselineRows();
    ASSERT_FALSE(rows.empty());
    int unchanged = 0;
    for (const BaselineRow& row : rows) {
        const std::string text = decodeDocumentText(render_checks::readWhole(*corpus / row.path));
        // srcset is the sanitiser's, kept with or without the additions.
        if (row.constructs.find("srcset") == std::string::npos) {
            EXPECT_EQ(fnv1a64(MarkdownRenderer::renderDocument(text, GitHubAdditions::off).html), row.hash)
                << row.path << " without GitHub's additions";
        }
        if (row.constructs != "-") continue;
        EXPECT_EQ(fnv1a64(MarkdownRenderer::renderDocument(text).html), row.hash) << row.path;
        ++unchanged;
    }
    EXPECT_GT(unchanged, 0);
}

}  // namespace
}  // namespace inkwarden
