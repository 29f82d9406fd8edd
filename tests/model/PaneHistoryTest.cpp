/*
 * Drives PaneHistory through scripted walks of a pane and checks three results of each: what the
 * last Back or Forward returned, the list of stops kept, and the index of the current stop. A
 * deletion never reaches the history itself; it only enters the set that the exists callback
 * consults, so deleted files are skipped when stepping but stay listed among the stops. A second
 * test checks that the Back and Forward tests report a step only when it would reach a document
 * that still exists.
 */
#include "InkwardenApp/Model/Navigation/PaneHistory.h"

#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using Stop = PaneHistory::Stop;

// One step of a pane's way: a document shown, Back or Forward, each leaving the current document
// at a place; a file deleted meanwhile.
struct Step {
    // A remove step touches only the test's set of deleted files, never the history.
    enum class Kind { show, back, forward, remove } kind;
    std::string url;    // show, remove
    double leftAt = 0;  // show, back, forward
};

struct HistoryCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<Stop> lastReached;  // what the last back or forward returned
    // Every stop's URL in order, deleted files included, since deletion only changes what exists
    // reports.
    std::vector<std::string> stops;
    std::size_t current;
};

class PaneHistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(PaneHistoryTest, WalksTheWayThePaneCame) {
    PaneHistory history;
    std::set<std::string> gone;
    // Consulted at each call, so a file removed after it was shown counts as gone for every later
    // Back or Forward.
    const PaneHistory::Exists exists = [&](const std::filesystem::path& url) { return !gone.contains(url); };
    // Stays empty when the steps hold no Back or Forward, and each one overwrites it, so a last
    // step that leads nowhere leaves it empty.
    std::optional<Stop> reached;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::Kind::show: history.visit(step.url, step.leftAt); break;
            case Step::Kind::back: reached = history.back(step.leftAt, exists); break;
            case Step::Kind::forward: reached = history.forward(step.leftAt, exists); break;
            case Step::Kind::remove: gone.insert(step.url); break;
        }
    }
    EXPECT_EQ(reached, GetParam().lastReached);
    std::vector<std::string> urls;
    // Only URLs are compared here; the places left are checked through lastReached.
    for (const Stop& stop : history.stops()) urls.push_back(stop.url);
    EXPECT_EQ(urls, GetParam().stops);
    EXPECT_EQ(history.current(), GetParam().current);
}

using K = Step::Kind;

// In ADeletedFileIsPassedOver, Back from /c.md skips the deleted /b.md and lands on /a.md at 0,
// where it was left when /b.md was shown without a leftAt; in ALinkAfterBackDropsTheStopsAhead,
// two Backs reach /a.md, showing /d.md cuts /b.md and /c.md, so Forward finds nothing.
INSTANTIATE_TEST_SUITE_P(
    PaneHistory, PaneHistoryTest,
    ::testing::Values(
        HistoryCase{"Open", {{K::show, "/a.md"}}, std::nullopt, {"/a.md"}, 0},
        HistoryCase{"NothingBeforeTheFirst", {{K::show, "/a.md"}, {K::back, "", 0.5}}, std::nullopt, {"/a.md"}, 0},
        HistoryCase{"BackReturnsToThePlaceLeft",
                    {{K::show, "/a.md"}, {K::show, "/b.md", 0.25}, {K::back, "", 0.75}},
                    Stop{"/a.md", 0.25},
                    {"/a.md", "/b.md"},
                    0},
        HistoryCase{"ForwardReturnsToThePlaceLeftThere",
                    {{K::show, "/a.md"}, {K::show, "/b.md", 0.25}, {K::back, "", 0.75}, {K::forward, "", 0.5}},
                    Stop{"/b.md", 0.75},
                    {"/a.md", "/b.md"},
                    1},
        HistoryCase{"ALinkAfterBackDropsTheStopsAhead",
                    {{K::show, "/a.md"},
                     {K::show, "/b.md"},
                     {K::show, "/c.md"},
                     {K::back, ""},
                     {K::back, ""},
                     {K::show, "/d.md"},
                     {K::forward, ""}},
                    std::nullopt,
                    {"/a.md", "/d.md"},
                    1},
        HistoryCase{
            "TheSameDocumentAgainIsNoStop", {{K::show, "/a.md"}, {K::show, "/a.md", 0.5}}, std::nullopt, {"/a.md"}, 0},
        HistoryCase{
            "ADeletedFileIsPassedOver",
            {{K::show, "/a.md"}, {K::show, "/b.md"}, {K::show, "/c.md"}, {K::remove, "/b.md"}, {K::back, "", 0.5}},
            Stop{"/a.md", 0},
            {"/a.md", "/b.md", "/c.md"},
            0},
        HistoryCase{"OnlyDeletedFilesBehindMeansNoBack",
                    {{K::show, "/a.md"}, {K::show, "/b.md"}, {K::remove, "/a.md"}, {K::back, ""}},
                    std::nullopt,
                    {"/a.md", "/b.md"},
                    1}),
    test::CaseName());

TEST(PaneHistoryButtonsTest, EnabledOnlyWhereAStepWouldLead) {
    PaneHistory history;
    const PaneHistory::Exists all = [](const std::filesystem::path&) { return true; };
    history.visit("/a.md", 0);
    EXPECT_FALSE(history.canGoBack(all) || history.canGoForward(all));
    history.visit("/b.md", 0);
    EXPECT_TRUE(history.canGoBack(all));
    // Only /a.md lies behind /b.md, so reporting it missing leaves nothing to go back to.
    EXPECT_FALSE(history.canGoBack([](const std::filesystem::path& url) { return url != "/a.md"; }));
    // From /b.md back to /a.md: now /b.md lies ahead and nothing behind.
    history.back(0, all);
    EXPECT_TRUE(history.canGoForward(all));
    EXPECT_FALSE(history.canGoBack(all));
}

}  // namespace
}  // namespace inkwarden
