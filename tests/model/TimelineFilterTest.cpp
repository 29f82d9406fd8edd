#include "InkwardenApp/Model/Files/TimelineFilter.h"
#include "InkwardenApp/Model/Files/TimelineRowState.h"

#include <glib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

using ::testing::ElementsAreArray;

// path in the home folder, which the filter reads as "~".
std::filesystem::path inHome(const char* path) { return std::filesystem::path(g_get_home_dir()) / path; }

const std::vector<HistoryFile> timeline = {
    {inHome("projects/Notes.md"), {}, std::nullopt},
    {inHome("notes/groceries.md"), {}, std::nullopt},
    {inHome("notes-archive/deep/plan.markdown"), {}, std::nullopt},
    {inHome("src/README.md"), {}, std::nullopt},
    {inHome("src/changes.txt"), {}, std::nullopt},
    {inHome("Ünïcode/Straße.md"), {}, std::nullopt},
    {inHome("src/two words.md"), {}, std::nullopt},
    {"/srv/shared/pino/docs/api.md", {}, std::nullopt},
};

struct FilterCase {
    const char* name;
    const char* query;
    std::vector<std::string> expected;  // file names, in stored order
};

class TimelineFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TimelineFilterTest, MatchesNameOrFolderPathOnly) {
    std::vector<std::string> names;
    for (const HistoryFile& entry : filteredFiles(timeline, GetParam().query)) names.push_back(entry.url.filename());
    EXPECT_THAT(names, ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    TimelineFilter, TimelineFilterTest,
    ::testing::Values(FilterCase{"EmptyMatchesNothing", "", {}},
                      FilterCase{"NameOrFolderIgnoringCase", "note", {"Notes.md", "groceries.md", "plan.markdown"}},
                      FilterCase{"AFolderFurtherUp", "pino", {"api.md"}},
                      FilterCase{"AFolderFurtherUpInHome", "archive", {"plan.markdown"}},
                      FilterCase{"NotTheDroppedExtension", "md", {}},
                      FilterCase{"KeptExtensionCounts", "txt", {"changes.txt"}},
                      FilterCase{"PathAsShown", "/shared/", {"api.md"}},
                      FilterCase{"FolderOfTheFile", "SRC", {"README.md", "changes.txt", "two words.md"}},
                      FilterCase{"SingleSpaceIsAFilter", " ", {"two words.md"}},
                      FilterCase{"UnicodeLowerCase", "STRASSE", {}}, FilterCase{"UnicodeFolder", "ÜNÏ", {"Straße.md"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(VisibleFilesTest, StoredOrderWithoutQueryElseTheMatches) {
    EXPECT_EQ(visibleFiles(timeline, ""), timeline);
    EXPECT_EQ(visibleFiles(timeline, "groc"), std::vector<HistoryFile>{timeline[1]});
}

struct RowStateCase {
    const char* name;
    std::optional<std::filesystem::path> primary;
    std::optional<std::filesystem::path> split;
    ActivePane active;
    TimelineRowState a;  // the row of /a.md
    TimelineRowState b;  // the row of /b.md
};

class TimelineRowStateTest : public ::testing::TestWithParam<RowStateCase> {};

TEST_P(TimelineRowStateTest, BarAndBadgesFollowThePanes) {
    const RowStateCase& c = GetParam();
    EXPECT_EQ(timelineRowState("/a.md", c.primary, c.split, c.active), c.a);
    EXPECT_EQ(timelineRowState("/b.md", c.primary, c.split, c.active), c.b);
}

// Fields: isPrimary, isSplit, hasSplit, isActive, isOpen.
INSTANTIATE_TEST_SUITE_P(
    TimelineFilter, TimelineRowStateTest,
    ::testing::Values(
        RowStateCase{"OnePane", "/a.md", std::nullopt, ActivePane::primary, {true, false, false, true, true}, {}},
        RowStateCase{"OnePaneIgnoresActiveSplit",
                     "/a.md",
                     std::nullopt,
                     ActivePane::split,
                     {true, false, false, true, true},
                     {}},
        RowStateCase{"TwoDocumentsSplitActive",
                     "/a.md",
                     "/b.md",
                     ActivePane::split,
                     {true, false, true, false, true},
                     {false, true, true, true, true}},
        RowStateCase{"TwoDocumentsPrimaryActive",
                     "/a.md",
                     "/b.md",
                     ActivePane::primary,
                     {true, false, true, true, true},
                     {false, true, true, false, true}},
        RowStateCase{"SameDocumentInBoth",
                     "/a.md",
                     "/a.md",
                     ActivePane::split,
                     {true, true, true, true, true},
                     {false, false, true, false, false}},
        RowStateCase{"NothingOpen", std::nullopt, std::nullopt, ActivePane::primary, {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TimelineRowFillTest, SelectionFirstThenHoverOnlyOnClosedRowsWhileNotPaused) {
    const TimelineRowState open{true, false, false, true, true};
    const TimelineRowState closed{};
    EXPECT_EQ(timelineRowFill(open, true, true, true), RowFill::selected);
    EXPECT_EQ(timelineRowFill(open, false, true, false), RowFill::none);
    EXPECT_EQ(timelineRowFill(closed, false, true, true), RowFill::none);
    EXPECT_EQ(timelineRowFill(closed, false, true, false), RowFill::hovered);
    EXPECT_EQ(timelineRowFill(closed, false, false, false), RowFill::none);
}

}  // namespace
}  // namespace inkwarden
