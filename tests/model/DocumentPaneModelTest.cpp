#include "InkwardenApp/Model/Navigation/DocumentPaneModel.h"

#include "InkwardenApp/Model/Page/PageInterface.h"

#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenCore/DocumentOpening.h"
#include "model/DesktopFakes.h"
#include "model/RecordingPage.h"
#include "support/CaseName.h"
#include "support/GermanNumbers.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::dispatchPendingEvents;
using test::LogCapture;
using test::LogLine;
using test::TemporaryDirectory;
using test::writeFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using ::testing::IsEmpty;

struct Metric {
    std::string metric;
    double ms;
    std::string context;
    bool operator==(const Metric&) const = default;
};

LogLine rendered(const std::string& name, const std::string& context) {
    return {LogLevel::debug, "DocumentPane", "Rendered " + name + " in 0.0ms [" + context + "]"};
}

class DocumentPaneModelTest : public ::testing::Test {
protected:
    // Render times in the log read the same in every language.
    test::GermanNumbers german;
    DocumentPaneModelTest()
        : service(scheduler, [this](std::string_view text) {
              ++renders;
              // A render held open stands for one that takes longer than the saves come.
              while (holdRenders) std::this_thread::yield();
              return "<p>" + std::string(text) + "</p>";
          }) {
        writeFile(a, "alpha");
        writeFile(b, "beta");
    }

    DocumentPaneModel& pane(const fs::path& url) {
        PaneServices services{service, workspace, clipboard, scheduler,
                              [this](std::string_view metric, double ms, std::string_view context) {
                                  metrics.push_back({std::string(metric), ms, std::string(context)});
                              },
                              &places};
        model = std::make_unique<DocumentPaneModel>(url, AppearanceMode::automatic, services);
        model->changed().connect([this] { ++changes; });
        return *model;
    }
    // Gives the pane a page that records its calls, as the pane's view does when it is built.
    // Returns the calls that made and attached the page.
    std::vector<std::string> attachPage() {
        page = std::make_unique<DocumentPage>(recorded, workspace, clipboard, scheduler, test::testPage,
                                              model->renderedHTML(), model->renderedFolder(), model->appearanceMode());
        model->attachPage(page.get());
        page->didFinishNavigation();
        return recorded.takeCalls();
    }
    // Runs the service until the pane has no render in flight, moving virtual time through the
    // pauses between read attempts.
    void finishRender() {
        for (int step = 0; step < 10; ++step) {
            service.cacheOrder();  // returns once the service has done what it was asked so far
            scheduler.runPosted();
            if (!model->isRendering()) return;
            scheduler.advance(DocumentRenderService::retryDelay);
        }
        FAIL() << "the render did not finish";
    }
    // Lets the watcher see what happened to the file, then waits out its debounce and the render.
    void fileEvents() {
        for (int i = 0; i < 40 && !model->isRendering(); ++i) {
            dispatchPendingEvents();
            scheduler.advance(50ms);
        }
        finishRender();
    }
    // The pane's own log lines.
    std::vector<LogLine> lines() const {
        std::vector<LogLine> own;
        for (const LogLine& line : log.lines()) {
            if (line.category == "DocumentPane") own.push_back(line);
        }
        return own;
    }

    LogCapture log;
    TemporaryDirectory directory;
    const fs::path a = directory / "one" / "a.md";
    const fs::path b = directory / "two" / "b.md";
    VirtualScheduler scheduler;
    std::atomic<int> renders = 0;
    std::atomic<bool> holdRenders = false;
    DocumentRenderService service;
    test::RecordingPage recorded;
    test::FakeWorkspace workspace;
    test::FakeClipboard clipboard;
    MemoryPreferences preferences;
    ReadingPlaces places{preferences};
    // The page outlives the pane, as a pane's view detaches its page before the page goes: the
    // pane keeps the reading place from its page when it closes.
    std::unique_ptr<DocumentPage> page;
    std::unique_ptr<DocumentPaneModel> model;
    std::vector<Metric> metrics;
    int changes = 0;
};

TEST_F(DocumentPaneModelTest, AppearingRendersWatchesAndReports) {
    DocumentPaneModel& p = pane(a);
    EXPECT_EQ(renders, 0);  // nothing is read before the pane is in view
    p.appear();
    EXPECT_TRUE(p.isWatching());
    EXPECT_EQ(p.renderGeneration(), 1u);
    finishRender();

    EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
    EXPECT_EQ(p.currentText(), "alpha");
    EXPECT_EQ(p.renderedFolder(), a.parent_path());
    EXPECT_EQ(changes, 1);
    EXPECT_THAT(metrics, ElementsAre(Metric{"render_ms", 0.0, "appear"}));
    EXPECT_THAT(lines(), ElementsAre(rendered("a.md", "appear")));
}

TEST_F(DocumentPaneModelTest, SwitchingKeepsThePageUntilTheNewDocumentArrives) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    EXPECT_THAT(recorded.takeCalls(), ElementsAre("call updateContent(html); html=<p>alpha</p>"));
    page->didReceiveScriptMessage(PageInterface::scrollPositionChannel, 0.6);

    p.setURL(b);
    EXPECT_EQ(p.scrollFraction(), 0.0);
    EXPECT_EQ(p.currentText(), "");
    EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
    EXPECT_EQ(p.renderedFolder(), a.parent_path());  // the page's folder goes with its content
    EXPECT_THAT(recorded.takeCalls(), IsEmpty());
    finishRender();

    EXPECT_EQ(p.renderedHTML(), "<p>beta</p>");
    EXPECT_EQ(p.renderedFolder(), b.parent_path());
    EXPECT_THAT(recorded.takeCalls(), ElementsAre("load [none]<p>beta</p> @ " + pageBaseURI(b.parent_path())));
    EXPECT_THAT(metrics,
                ElementsAre(Metric{"render_ms", 0.0, "appear"}, Metric{"switch_render_ms", 0.0, "url-change"}));
}

TEST_F(DocumentPaneModelTest, OnlyTheLastOfThreeQuickSwitchesIsAppliedOrLogged) {
    const fs::path c = directory / "c.md";
    writeFile(c, "gamma");
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();
    metrics.clear();

    p.setURL(b);
    p.setURL(c);
    p.setURL(a);
    EXPECT_EQ(p.renderGeneration(), 4u);
    finishRender();

    EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
    EXPECT_THAT(metrics, ElementsAre(Metric{"switch_render_ms", 0.0, "url-change"}));
    EXPECT_THAT(lines(), ElementsAre(rendered("a.md", "appear"), rendered("a.md", "url-change")));
}

struct FailureCase {
    const char* name;
    const char* fileName;
    long size;  // -1: no file
    std::string fragment;
};

class DocumentPaneFailureTest : public DocumentPaneModelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DocumentPaneFailureTest, ShowsANoticeWithTheFileName) {
    const fs::path file = directory / GetParam().fileName;
    if (GetParam().size >= 0) writeFile(file, std::string(static_cast<std::size_t>(GetParam().size), 'x'));
    DocumentPaneModel& p = pane(file);
    p.appear();
    finishRender();

    EXPECT_TRUE(p.hadRenderFailure());
    EXPECT_EQ(p.renderedHTML(), GetParam().fragment);
    EXPECT_EQ(p.isWatching(), GetParam().size >= 0);  // a missing file cannot be watched
    EXPECT_THAT(metrics, IsEmpty());
    EXPECT_EQ(lines().size(), 1u);
}

const std::string noticeStart =
    "<p style=\"color:var(--text-secondary);text-align:center;padding:4em 2em;font-family:var(--font-sans);\">";

INSTANTIATE_TEST_SUITE_P(
    DocumentPaneModel, DocumentPaneFailureTest,
    ::testing::Values(
        FailureCase{
            "Missing", "gone.md", -1,
            noticeStart + "<strong>File not found</strong><br><span style=\"font-size:0.85em;\">gone.md</span></p>"},
        FailureCase{
            "TooLarge", "big.md", 10'000'001,
            noticeStart
                + "<strong>File exceeds 10 MB limit</strong><br><span style=\"font-size:0.85em;\">big.md</span></p>"},
        FailureCase{"NameEscaped", "a<b>&\"'.md", -1,
                    noticeStart
                        + "<strong>File not found</strong><br><span style=\"font-size:0.85em;\">"
                          "a&lt;b&gt;&amp;&quot;&#39;.md</span></p>"}),
    test::CaseName());

TEST(FailureFragment, NamesEachError) {
    EXPECT_THAT(failureFragment("/x/y.md", DocumentReadError::unreadable),
                ::testing::HasSubstr("<strong>Unable to read file</strong>"));
    EXPECT_THAT(failureFragment("/x/y.md", DocumentReadError::tooSlow),
                ::testing::HasSubstr("<strong>This document takes too long to display</strong>"));
}

TEST_F(DocumentPaneModelTest, TheLimitIsTenMillionBytes) {
    writeFile(a, std::string(10'000'000, 'x'));
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();
    EXPECT_FALSE(p.hadRenderFailure());
    EXPECT_EQ(p.currentText().size(), 10'000'000u);
}

// A log or a generated report that grows past the limit while it is read keeps the last version
// within it on the page (and the reader's place), under a notice, until it is back within it.
TEST_F(DocumentPaneModelTest, AFileThatOutgrowsTheLimitKeepsItsLastVersionUnderANotice) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    scheduler.advance(DocumentPage::scrollRestoreDelay);
    recorded.takeCalls();

    writeFile(a, std::string(10'000'001, 'x'));
    fileEvents();
    EXPECT_TRUE(p.showsVersionWithinLimit());
    EXPECT_FALSE(p.hadRenderFailure());
    EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
    EXPECT_EQ(p.currentText(), "alpha");
    EXPECT_THAT(recorded.takeCalls(), IsEmpty());

    writeFile(a, "alpha again");
    fileEvents();
    EXPECT_FALSE(p.showsVersionWithinLimit());
    EXPECT_EQ(p.renderedHTML(), "<p>alpha again</p>");

    // Another document too large from the start shows the limit's notice, as always.
    writeFile(b, std::string(10'000'001, 'x'));
    p.setURL(b);
    finishRender();
    EXPECT_FALSE(p.showsVersionWithinLimit());
    EXPECT_TRUE(p.hadRenderFailure());
}

// Only a save of the document on the page has its changes marked: not its first showing, not the
// first showing of the next document, not the first version after a failure notice.
TEST_F(DocumentPaneModelTest, OnlyASaveOfTheDocumentShownMarksItsChanges) {
    const auto marked = [this] {
        for (const std::string& call : recorded.takeCalls()) {
            if (call.starts_with(std::string("call ") + PageInterface::showChanges)) return true;
        }
        return false;
    };
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    EXPECT_FALSE(marked());

    writeFile(a, "alpha two");
    fileEvents();
    EXPECT_TRUE(marked());

    fs::remove(a);
    fileEvents();
    scheduler.advance(DocumentPaneModel::saveGrace);
    finishRender();
    ASSERT_TRUE(p.hadRenderFailure());
    writeFile(a, "alpha three");
    fileEvents();
    EXPECT_EQ(p.renderedHTML(), "<p>alpha three</p>");
    EXPECT_FALSE(marked());

    p.setURL(b);
    finishRender();
    EXPECT_EQ(p.renderedHTML(), "<p>beta</p>");
    EXPECT_FALSE(marked());
}

TEST_F(DocumentPaneModelTest, ALongDocumentShowsItsOpeningFirstButASaveWaitsForTheWhole) {
    std::string text;
    while (text.size() <= DocumentRenderService::previewThresholdBytes) text += "A paragraph of a long document.\n\n";
    writeFile(a, text);
    DocumentPaneModel& p = pane(a);
    std::vector<std::string> shown;
    p.changed().connect([&] { shown.push_back(p.renderedHTML()); });
    p.appear();
    finishRender();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "<p>" + DocumentOpening::of(text, DocumentRenderService::previewBytes).value() + "</p>");
    EXPECT_EQ(shown[1], "<p>" + text + "</p>");
    EXPECT_EQ(p.currentText(), text);

    writeFile(a, text + "The end.\n");
    fileEvents();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "<p>" + text + "The end.\n</p>");
    EXPECT_EQ(renders, 3);
}

TEST_F(DocumentPaneModelTest, SavesAreShownAndUnchangedSavesLeaveThePageAlone) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();

    writeFile(a, "alpha two");
    fileEvents();
    EXPECT_EQ(p.renderedHTML(), "<p>alpha two</p>");
    EXPECT_EQ(changes, 2);

    // Same text written again: rendered, measured and logged, but the page is not touched.
    writeFile(a, "alpha two");
    fileEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(renders, 3);
    EXPECT_THAT(metrics, ElementsAre(Metric{"render_ms", 0.0, "appear"}, Metric{"render_ms", 0.0, "file-change"},
                                     Metric{"render_ms", 0.0, "file-change"}));
    EXPECT_EQ(lines().back(), rendered("a.md", "file-change"));
}

// A file saved again while its last save still renders (a long document written every second
// renders for longer than that) has that render shown when it is in, and is then rendered again:
// a save never cancels the render before it, or such a file would never be shown.
TEST_F(DocumentPaneModelTest, ASaveDuringARenderLetsItFinishAndRendersAgain) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();

    holdRenders = true;
    writeFile(a, "alpha two");
    for (int i = 0; i < 40 && !p.isRendering(); ++i) {
        dispatchPendingEvents();
        scheduler.advance(50ms);
    }
    ASSERT_TRUE(p.isRendering());
    const std::uint64_t generation = p.renderGeneration();
    writeFile(a, "alpha three");
    for (int i = 0; i < 10; ++i) {
        dispatchPendingEvents();
        scheduler.advance(50ms);
    }
    EXPECT_EQ(p.renderGeneration(), generation) << "the render under way goes on";
    holdRenders = false;
    finishRender();
    EXPECT_EQ(p.renderedHTML(), "<p>alpha three</p>");
    EXPECT_EQ(p.renderGeneration(), generation + 1);
}

// Editors that truncate the file and write it a moment later, or delete and re-create it: the page
// keeps the document (and so its place) through the gap, and shows an empty or missing file only
// once it has stayed so for the grace period.
TEST_F(DocumentPaneModelTest, AFileEmptiedOrRemovedForAMomentIsASaveInProgress) {
    const struct {
        const char* name;
        std::function<void()> interrupt;
        const char* lasting;  // what the page shows when the file stays so
    } cases[] = {
        {"Truncated", [&] { writeFile(a, ""); }, "<p></p>"},
        {"Removed", [&] { fs::remove(a); }, "File not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(a, "alpha");
        DocumentPaneModel& p = pane(a);
        p.appear();
        finishRender();

        // Each step takes the watcher's debounce and a render, well inside the grace period.
        const auto renderedAfterEvents = [&] {
            const std::uint64_t before = p.renderGeneration();
            for (int i = 0; i < 30; ++i) {
                dispatchPendingEvents();
                scheduler.advance(10ms);
                service.cacheOrder();
                scheduler.runPosted();
                if (p.renderGeneration() != before && !p.isRendering()) return true;
            }
            return false;
        };
        c.interrupt();
        ASSERT_TRUE(renderedAfterEvents());
        EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
        writeFile(a, "alpha, saved");
        ASSERT_TRUE(renderedAfterEvents());
        EXPECT_EQ(p.renderedHTML(), "<p>alpha, saved</p>");
        scheduler.advance(DocumentPaneModel::saveGrace);
        EXPECT_FALSE(p.isRendering()) << "a completed save ends the grace period";

        c.interrupt();
        ASSERT_TRUE(renderedAfterEvents());
        EXPECT_EQ(p.renderedHTML(), "<p>alpha, saved</p>");
        scheduler.advance(DocumentPaneModel::saveGrace);
        finishRender();
        EXPECT_NE(p.renderedHTML().find(c.lasting), std::string::npos) << p.renderedHTML();
    }
}

TEST_F(DocumentPaneModelTest, AfterAFailureTheSameTextReplacesTheNotice) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();

    fs::remove(a);
    fileEvents();
    scheduler.advance(DocumentPaneModel::saveGrace);
    finishRender();
    EXPECT_TRUE(p.hadRenderFailure());
    EXPECT_EQ(p.currentText(), "alpha");  // the last success is kept

    writeFile(a, "alpha");
    fileEvents();
    EXPECT_FALSE(p.hadRenderFailure());
    EXPECT_EQ(p.renderedHTML(), "<p>alpha</p>");
}

TEST_F(DocumentPaneModelTest, TheFirstRenderOfAnotherDocumentAlwaysReplacesThePage) {
    // Equal text in another folder: the page must move there for its relative references.
    writeFile(b, "alpha");
    DocumentPaneModel& p = pane(a);
    p.appear();
    finishRender();
    p.setURL(b);
    const int before = changes;
    finishRender();
    EXPECT_EQ(p.renderedFolder(), b.parent_path());
    EXPECT_EQ(changes, before + 1);

    // An empty document replaces the previous page instead of leaving it on screen.
    const fs::path empty = directory / "empty.md";
    writeFile(empty, "");
    p.setURL(empty);
    finishRender();
    EXPECT_EQ(p.renderedHTML(), "<p></p>");
}

TEST_F(DocumentPaneModelTest, KeepsTheFrontMatterTitleOfTheDocumentItShows) {
    writeFile(a, "---\ntitle: Alpha <Notes>\n---\nalpha");
    writeFile(b, "---\ntitle: Beta\n---\nbeta");
    DocumentPaneModel& p = pane(a);
    int titleChanges = 0;
    p.titleChanged().connect([&] { ++titleChanges; });
    EXPECT_EQ(p.title(), "");
    p.appear();
    finishRender();
    EXPECT_EQ(p.title(), "Alpha <Notes>");  // plain text: the header bar shows it as it is
    EXPECT_EQ(titleChanges, 1);

    // A save with the same title leaves it; a failure keeps it, as it keeps the text.
    writeFile(a, "---\ntitle: Alpha <Notes>\n---\nalpha, saved");
    fileEvents();
    EXPECT_EQ(titleChanges, 1);
    fs::remove(a);
    fileEvents();
    scheduler.advance(DocumentPaneModel::saveGrace);
    finishRender();
    ASSERT_TRUE(p.hadRenderFailure());
    EXPECT_EQ(p.title(), "Alpha <Notes>");

    // Another document: no title until its own render, then its own.
    p.setURL(b);
    EXPECT_EQ(p.title(), "");
    finishRender();
    EXPECT_EQ(p.title(), "Beta");

    // A save that drops the front matter drops the title; so does one whose front matter has none.
    writeFile(b, "beta without a title");
    fileEvents();
    EXPECT_EQ(p.title(), "");
    writeFile(b, "---\nauthor: B\n---\nbeta");
    fileEvents();
    EXPECT_EQ(p.title(), "");
    EXPECT_EQ(titleChanges, 4);
}

TEST_F(DocumentPaneModelTest, LeavingTheViewDropsTheRenderAndTheWatcher) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    p.disappear();
    EXPECT_FALSE(p.isWatching());
    EXPECT_FALSE(p.isRendering());
    service.cacheOrder();
    scheduler.runPosted();
    EXPECT_EQ(p.renderedHTML(), "");
    EXPECT_THAT(lines(), IsEmpty());

    // A change of document while out of view waits for the next appearance.
    p.setURL(b);
    EXPECT_FALSE(p.isRendering());
    p.appear();
    finishRender();
    EXPECT_EQ(p.renderedHTML(), "<p>beta</p>");
    EXPECT_THAT(lines(), ElementsAre(rendered("b.md", "appear")));
}

TEST_F(DocumentPaneModelTest, TheFindBarFindsInThePageAndClosingItClearsTheMarks) {
    DocumentPaneModel& p = pane(a);
    int focusRequests = 0;
    int dismissals = 0;
    p.focusFindField().connect([&] { ++focusRequests; });
    p.onDismissFind = [&] { ++dismissals; };
    p.setFindQuery("alp");  // a query typed before the page exists reaches it once attached
    EXPECT_THAT(attachPage(), Contains("call findInPage(query); query=alp"));

    p.setShowFindBar(true);
    EXPECT_EQ(focusRequests, 1);
    p.setFindQuery("beta");
    p.findNext();
    p.findNext();
    p.findPrevious();
    p.setAppearanceMode(AppearanceMode::dark);
    EXPECT_THAT(recorded.takeCalls(), ElementsAre("call findInPage(query); query=beta", "eval findNext();",
                                                  "eval findNext();", "eval findPrev();", "eval setTheme('dark')"));

    // Closing by the window, by Escape or by the close button empties the query.
    p.setShowFindBar(false);
    EXPECT_EQ(p.findQuery(), "");
    EXPECT_THAT(recorded.takeCalls(), ElementsAre("call findInPage(query); query="));
    p.setShowFindBar(true);
    p.setFindQuery("x");
    p.dismissFind();
    EXPECT_EQ(p.findQuery(), "");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(focusRequests, 2);
}

TEST_F(DocumentPaneModelTest, ADocumentReadBeforeOpensWhereTheReaderLeftIt) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    recorded.takeCalls();
    page->didReceiveScriptMessage(PageInterface::readingPlaceChannel,
                                  std::string(R"({"heading":"usage","offset":42.5,"fraction":0.3})"));
    // Kept a while after the reader stops scrolling, in case the session ends without a goodbye.
    scheduler.advance(DocumentPaneModel::placeKeepingDelay - 1ms);
    EXPECT_EQ(places.place(a), std::nullopt);
    scheduler.advance(1ms);
    EXPECT_EQ(places.place(a), (ReadingPlace{"usage", 42.5, 0.3}));
    page->didReceiveScriptMessage(PageInterface::readingPlaceChannel,
                                  std::string(R"({"heading":"usage","offset":42.5,"fraction":0.3})"));

    // Leaving a document keeps its place; one never read opens at the top.
    p.setURL(b);
    finishRender();
    EXPECT_EQ(places.place(a), (ReadingPlace{"usage", 42.5, 0.3}));
    EXPECT_EQ(places.place(b), std::nullopt);
    recorded.takeCalls();

    // Opened again from anywhere, it returns to the heading and the offset below it, once its
    // page (in another folder) has loaded.
    p.setURL(a);
    finishRender();
    page->didFinishNavigation();
    EXPECT_THAT(recorded.takeCalls(),
                ElementsAre(StartsWith("load "), "call restorePlace(heading, offset, fraction); heading=usage "
                                                 "offset=42.5 fraction=0.3"));

    // A link's fragment, or a step back, says where instead.
    p.setURL(b, Arrival::atAnchor("install"));
    finishRender();
    page->didFinishNavigation();
    EXPECT_THAT(recorded.takeCalls(), Contains("call scrollToAnchor(anchor); anchor=install"));
}

// Where each kind of link in a/one.md leads, and what the pane says of those that lead nowhere.
TEST_F(DocumentPaneModelTest, FollowsLinksByWhereTheyLead) {
    writeFile(directory / "one" / "picture.png", "\x89PNG\r\n");
    writeFile(directory / "one" / "run.sh", "#!/bin/sh\n");
    fs::permissions(directory / "one" / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    struct Row {
        const char* href;
        bool aside;
        const char* opened;     // the document handed on, with "#fragment" when it names one
        const char* call;       // the page call made
        const char* notice;     // what the pane says
        const char* workspace;  // what went to the workspace: "open URL" or "reveal path"
    };
    const std::string folder = (directory / "one").string();
    const Row rows[] = {
        {"#install", false, nullptr, "call scrollToAnchor(anchor); anchor=install", nullptr, nullptr},
        {"a.md#usage", false, nullptr, "call scrollToAnchor(anchor); anchor=usage", nullptr, nullptr},
        {"../two/b.md", false, "b.md", nullptr, nullptr, nullptr},
        {"../two/b#intro", true, "b.md#intro aside", nullptr, nullptr, nullptr},
        {"missing.md", false, nullptr, nullptr, "No such file: missing.md", nullptr},
        {"../docs/setup.md", false, nullptr, nullptr, "No such file: ../docs/setup.md", nullptr},
        {"https://example.com/a b", false, nullptr, nullptr, nullptr, "open https://example.com/a b"},
        {"picture.png", false, nullptr, nullptr, nullptr, "open picture.png"},
        {"run.sh", false, nullptr, nullptr, nullptr, "reveal run.sh"},
        {"javascript:alert(1)", false, nullptr, nullptr, nullptr, nullptr},
    };
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    std::vector<std::string> notices;
    p.notice().connect([&](const std::string& text) { notices.push_back(text); });
    std::string opened;
    p.onOpenDocument = [&](const fs::path& document, const std::string& fragment, bool aside) {
        opened = document.filename().string() + (fragment.empty() ? "" : "#" + fragment) + (aside ? " aside" : "");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.href);
        recorded.takeCalls();
        notices.clear();
        opened.clear();
        workspace.openedURLs.clear();
        workspace.revealedFiles.clear();
        page->didReceiveScriptMessage(row.aside ? PageInterface::openURLAsideChannel : PageInterface::openURLChannel,
                                      std::string(row.href));
        EXPECT_EQ(opened, row.opened ? row.opened : "");
        EXPECT_EQ(recorded.takeCalls(), row.call ? std::vector<std::string>{row.call} : std::vector<std::string>{});
        EXPECT_EQ(notices, row.notice ? std::vector<std::string>{row.notice} : std::vector<std::string>{});
        std::vector<std::string> handed;
        for (const std::string& url : workspace.openedURLs) {
            handed.push_back("open " + (url.starts_with("file://") ? fs::path(url).filename().string() : url));
        }
        for (const fs::path& file : workspace.revealedFiles) handed.push_back("reveal " + file.filename().string());
        EXPECT_EQ(handed, row.workspace ? std::vector<std::string>{row.workspace} : std::vector<std::string>{});
    }

    // A heading the page does not hold: the pane says so, and nothing else happens.
    page->didReceiveScriptMessage(PageInterface::openURLChannel, std::string("#nowhere"));
    recorded.completeLatest(false);
    EXPECT_THAT(notices, ElementsAre("No heading #nowhere in a.md"));
}

TEST_F(DocumentPaneModelTest, TheLinkPreviewSaysWhereALinkLeads) {
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    const std::pair<const char*, const char*> rows[] = {
        {"https://example.com/x", "https://example.com/x"},
        {"../two/b.md#intro", "../two/b.md#intro"},
        {"../two/b", "../two/b.md"},
        {"gone.md", "gone.md — not found"},
        {"#top", "#top"},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const auto& [href, shown] : rows) {
        SCOPED_TRACE(href);
        page->didReceiveScriptMessage(PageInterface::linkHoverChannel, std::string(href));
        EXPECT_EQ(p.hoveredLink(), shown);
    }
}

TEST_F(DocumentPaneModelTest, TheOutlineFollowsTheContentAndTheHeadingInView) {
    // The test's renderer wraps the text in a paragraph.
    writeFile(a, "<h1>One</h1><h2>Two</h2>");
    DocumentPaneModel& p = pane(a);
    p.appear();
    attachPage();
    finishRender();
    EXPECT_EQ(p.outline(), (std::vector<OutlineHeading>{{1, "One"}, {2, "Two"}}));
    writeFile(a, "<h1>One</h1><h3>Three</h3>");
    fileEvents();
    EXPECT_EQ(p.outline(), (std::vector<OutlineHeading>{{1, "One"}, {3, "Three"}}));
    int marks = 0;
    p.headingInViewChanged().connect([&] { ++marks; });
    page->didReceiveScriptMessage(PageInterface::headingInViewChannel, 1.0);
    EXPECT_EQ(p.headingInView(), 1);
    EXPECT_EQ(marks, 1);
}

}  // namespace
}  // namespace inkwarden
