#include "InkwardenApp/Model/Page/ContentPlan.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using ::testing::ElementsAre;
using Step = ContentPlan::Step;

// A fragment of count paragraphs of about 70 bytes each.
std::string paragraphs(int count, std::string_view word = "Paragraph") {
    std::string html;
    for (int i = 0; i < count; ++i) {
        html +=
            "<p>" + std::string(word) + " " + std::to_string(i) + " of a long document, with some words in it.</p>\n";
    }
    return html;
}

const std::string shortPage = "<h1>A</h1>\n<p>one</p>\n<p>end</p>\n";
const std::string shortSave = "<h1>A</h1>\n<p>two</p>\n<p>end</p>\n";
// Well past the size at which content is parted, and an opening of it that ends between blocks.
const std::string longPage = paragraphs(6000);
const std::string longOpening = longPage.substr(0, longPage.find("<p>Paragraph 100 "));
// A page of a few paragraphs under a heading; the plan only views the fragments it is given.
const std::string shortSection = "<h1>A</h1>\n" + paragraphs(10);
const std::string longSection = "<h1>A</h1>\n" + paragraphs(6000, "Changed");

struct PlanCase {
    const char* name;
    PageHolding holding;
    std::string next;
    Step step;
    bool keepPlace = false;
    bool withParts = false;  // the plan carries a rest to append
};

class ContentPlanMakeTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ContentPlanMakeTest, ChoosesTheLeastThatBringsThePageToTheFragment) {
    const PlanCase& row = GetParam();
    const ContentPlan plan = ContentPlan::make(row.holding, row.next);
    EXPECT_EQ(plan.step, row.step);
    EXPECT_EQ(plan.keepPlace, row.keepPlace);
    EXPECT_EQ(plan.parts.has_value(), row.withParts);
    EXPECT_EQ(plan.blocks.has_value(), row.step == Step::updateBlocks);
}

PageHolding shows(std::string_view shown) {
    PageHolding holding;
    holding.shown = shown;
    return holding;
}

PageHolding loading(std::string_view shown, std::string_view load, bool showsAll = true) {
    PageHolding holding = shows(shown);
    holding.loading = load;
    holding.loadShowsAll = showsAll;
    return holding;
}

PageHolding with(PageHolding holding, bool notice, bool folderChanged) {
    holding.showsNotice = notice;
    holding.folderChanged = folderChanged;
    return holding;
}

INSTANTIATE_TEST_SUITE_P(
    ContentPlan, ContentPlanMakeTest,
    ::testing::Values(
        PlanCase{"SameFragmentKept", shows(shortPage), shortPage, Step::keep},
        PlanCase{"NothingShownYetReplaces", PageHolding{}, shortPage, Step::replace},
        PlanCase{"ASaveSendsTheChangedBlocks", shows(shortPage), shortSave, Step::updateBlocks},
        PlanCase{"NoBlockKeptReplaces", shows("<p>a</p>\n"), "<p>b</p>\n", Step::replace},
        PlanCase{"UnsplittableReplaces", shows(shortPage), "<p>one</p>\n<xmp>x</xmp>\n<p>end</p>\n", Step::replace},
        PlanCase{"ChangedBlocksAsLongAsAPartedDocumentReplace", shows(shortSection), longSection, Step::replace},
        PlanCase{"AnotherFolderLoadsAPageKeepingThePlace", with(shows(shortPage), false, true), shortPage,
                 Step::loadPage, true},
        PlanCase{"TheNoticeGivesWayToOtherContentOnANewPage", with(shows(shortPage), true, false), shortSave,
                 Step::loadPage},
        PlanCase{"TheNoticeStaysForTheSameContent", with(shows(shortPage), true, false), shortPage, Step::keep},
        PlanCase{"ALoadCarryingTheFragmentIsEnough", loading(shortPage, shortSave), shortSave, Step::keep},
        PlanCase{"OtherContentRestartsALoad", loading(shortPage, shortSave), "<p>three</p>\n", Step::loadPage, true},
        PlanCase{"ALoadOfTheOpeningGrowsIntoTheWhole", loading(longOpening, longOpening), longPage, Step::followLoad,
                 false, true},
        PlanCase{"ALoadShowingOnlyItsStartCutsTheRestOnceReady", loading(longOpening, longOpening, false), longPage,
                 Step::followLoad},
        PlanCase{"AShownOpeningAppendsTheRest", shows(longOpening), longPage, Step::appendRest, false, true},
        PlanCase{"AShortGrowthIsAnUpdate", shows(shortPage), shortPage + "<p>more</p>\n", Step::updateBlocks}),
    test::CaseName());

TEST(ContentPlanTest, OnlyLongFragmentsArePartedAndTheRestFollowsWhatIsShown) {
    EXPECT_FALSE(ContentPlan::partsOf(shortPage));
    const auto parts = ContentPlan::partsOf(longPage);
    ASSERT_TRUE(parts);
    EXPECT_GE(parts->first.size(), ContentPlan::firstPartBytes);
    EXPECT_LT(parts->first.size(), ContentPlan::firstPartBytes + 200);
    EXPECT_EQ(std::string(parts->first) + std::string(parts->rest), longPage);
    EXPECT_FALSE(ContentPlan::extensionOf(longOpening, "<p>x</p>\n" + longPage));   // not a start of it
    EXPECT_FALSE(ContentPlan::extensionOf(shortPage, shortPage + paragraphs(10)));  // too little follows
    EXPECT_EQ(ContentPlan::extensionOf(longOpening, longPage)->first, longOpening);
}

// The parts of a fragment as the page cuts them: the first, then rest cut at cuts, which count
// UTF-16 code units.
std::vector<std::string> pageParts(const FragmentParts& parts) {
    // The byte offset in rest at which each UTF-16 unit offset falls (a unit inside a pair maps to
    // the pair's start; a cut never falls there).
    std::vector<std::size_t> byteAt;
    for (std::size_t i = 0; i < parts.rest.size();) {
        const auto lead = static_cast<unsigned char>(parts.rest[i]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        byteAt.insert(byteAt.end(), width == 4 ? 2 : 1, i);
        i += width;
    }
    byteAt.push_back(parts.rest.size());

    std::vector<std::size_t> bounds{0};
    std::stringstream cuts(parts.cuts);
    for (std::string cut; std::getline(cuts, cut, ',');) bounds.push_back(byteAt.at(std::stoul(cut)));
    bounds.push_back(parts.rest.size());
    std::vector<std::string> pieces{std::string(parts.first)};
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        pieces.emplace_back(parts.rest.substr(bounds[b], bounds[b + 1] - bounds[b]));
    }
    return pieces;
}

TEST(ContentPlanTest, PartsCutAtBlockStartsWithOffsetsInUTF16) {
    // Four blocks of 12 to 16 bytes; "é" is two bytes and one unit, "😀" four bytes and two units.
    const std::string html = "<p>aaaaaa</p>\n<p>é😀bb</p>\n<h2>cc</h2>\n<p>😀😀d</p>\n";
    const auto parts = ContentPlan::cut(html, 10, 10);
    ASSERT_TRUE(parts);
    EXPECT_THAT(pageParts(*parts), ElementsAre("<p>aaaaaa</p>\n", "<p>é😀bb</p>\n", "<h2>cc</h2>\n", "<p>😀😀d</p>\n"));
    EXPECT_EQ(parts->restAt, 14u);

    const auto two = ContentPlan::cut(html, 20, 1000);
    ASSERT_TRUE(two);
    EXPECT_THAT(pageParts(*two), ElementsAre("<p>aaaaaa</p>\n<p>é😀bb</p>\n", "<h2>cc</h2>\n<p>😀😀d</p>\n"));
    EXPECT_EQ(two->cuts, "");
    EXPECT_EQ(two->restAt, 14u + 13u);
}

// A page still appending a long fragment changes the text it has waiting when the changed blocks
// lie there: the plan says where they lie in the fragment shown, in UTF-16 code units, the kept
// blocks at both ends being the same text in both fragments.
TEST(ContentPlanTest, ABlockUpdateSaysWhereTheChangedBlocksLieInUTF16) {
    const std::string shown = "<p>é😀bb</p>\n<p>old</p>\n<p>end</p>\n";
    struct Case {
        std::string next;
        std::size_t from;
        std::size_t to;
    };
    const Case cases[] = {
        {"<p>é😀bb</p>\n<p>new text</p>\n<p>end</p>\n", 13, 24},                // a block changed
        {"<p>é😀bb</p>\n<p>old</p>\n<p>end</p>\n<p>appended</p>\n", 35, 35},  // a block added at the end
        {"<p>é😀bb</p>\n<p>end</p>\n", 13, 24},                                 // a block removed
    };
    for (const Case& c : cases) {
        PageHolding holding;
        holding.shown = shown;
        const ContentPlan plan = ContentPlan::make(holding, c.next);
        ASSERT_EQ(plan.step, ContentPlan::Step::updateBlocks) << c.next;
        EXPECT_EQ(plan.changedFrom, c.from) << c.next;
        EXPECT_EQ(plan.changedTo, c.to) << c.next;
    }
}

// A page showing "<p>aaaaaa</p>\n" (a document's opening) grows into the whole, whose first block
// ends in a blank line: the rest starts with that blank text, and cuts count from it.
TEST(ContentPlanTest, TheRestAfterWhatThePageShowsMayStartWithBlankText) {
    const std::string html = "<p>aaaaaa</p>\n\n<p>é😀bb</p>\n<h2>cc</h2>\n";
    const auto rest = ContentPlan::cutAfter(html, 14, 10);
    ASSERT_TRUE(rest);
    EXPECT_THAT(pageParts(*rest), ElementsAre("<p>aaaaaa</p>\n", "\n<p>é😀bb</p>\n", "<h2>cc</h2>\n"));
    EXPECT_EQ(ContentPlan::cutAfter(html, 15, 10)->first, "<p>aaaaaa</p>\n\n");
    EXPECT_FALSE(ContentPlan::cutAfter(html, 10, 10));  // inside a block
    EXPECT_FALSE(ContentPlan::cutAfter(html, html.size(), 10));
}

TEST(ContentPlanTest, NoPartsForShortOrUnsplittableFragments) {
    EXPECT_FALSE(ContentPlan::cut("<p>a</p>\n<p>b</p>\n", 100, 10));    // all of it fits the first part
    EXPECT_FALSE(ContentPlan::cut("<p>aaaaaaaaaaaaaaaa</p>\n", 4, 4));  // one block
    EXPECT_FALSE(ContentPlan::cut("<p>a</p>\n<xmp>b</xmp>\n<p>c</p>\n", 4, 4));
}

}  // namespace
}  // namespace inkwarden
