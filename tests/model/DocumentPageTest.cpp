/*
 * Tests DocumentPage, which turns what a pane wants shown (an HTML fragment, a folder to resolve
 * it against, an appearance and a find query) into calls on a web page, and which answers the
 * page's script messages and navigation requests. The fixture builds the page object over a
 * RecordingPage that records each call as a string, fakes for the workspace and clipboard, and a
 * VirtualScheduler whose timers run only when advanced. Most tests bring the page to a settled
 * state, change the wanted view, pass it on with update() and compare the recorded calls. Others
 * answer pending calls as failed, end the web process or advance time, to check fallbacks, reloads
 * and the delayed scroll restore. Free helpers for external addresses, decimals and base URIs are
 * checked on their own.
 */
#include "InkwardenApp/Model/Page/DocumentPage.h"

#include "InkwardenApp/Model/Page/PageInterface.h"

#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenCore/TextDecoding.h"
#include "model/DesktopFakes.h"
#include "model/RecordingPage.h"
#include "support/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a pane wants its page to show, as its model holds it.
struct Wanted {
    // Changing only this on a loaded page yields a content update, not a load.
    SharedText html;
    // std::nullopt puts the page at about:blank, as the NoFolder case shows.
    std::optional<std::filesystem::path> baseURL;
    // Automatic is written as [none] in a recorded load and is sent as setTheme(null).
    AppearanceMode appearanceMode = AppearanceMode::automatic;
    // An empty query is still sent to findInPage, as FindQueryCleared shows.
    std::string findQuery;
};

class DocumentPageTest : public ::testing::Test {
protected:
    // Defaults are one paragraph under /docs, dark, with the query "old", so each test changes
    // only what it checks against these.
    DocumentPageTest() {
        view.html = "<p>one</p>";
        view.baseURL = "/docs";
        view.appearanceMode = AppearanceMode::dark;
        view.findQuery = "old";
    }

    // Builds the object from view's html, folder and appearance, but not its query; construction
    // itself records a load. Reassigning the pointer destroys any earlier object, so tests call
    // this again to start over while page keeps recording.
    DocumentPage& create() {
        documentPage = std::make_unique<DocumentPage>(page, workspace, clipboard, scheduler, test::testPage, view.html,
                                                      view.baseURL, view.appearanceMode);
        // Counts paneActivated messages for the message tests.
        documentPage->onActivated = [this] { ++activations; };
        return *documentPage;
    }

    // Hands the page what the pane wants, as the pane's model does when it changes.
    void update() {
        // The order is content, then appearance, then find, which is the order EverythingInOrder
        // expects the calls in.
        documentPage->show(view.html, view.baseURL);
        documentPage->setAppearance(view.appearanceMode);
        documentPage->find(view.findQuery);
    }

    // The page reports that the reader scrolled to fraction.
    void scrolledTo(double fraction) {
        // Goes through the same script-message path a real page uses, with a number as the body.
        documentPage->didReceiveScriptMessage(PageInterface::scrollPositionChannel, fraction);
    }

    // A page object whose page shows view, with every call finished and every timer run.
    DocumentPage& settled() {
        create();
        // Finishing navigation before update makes update reach a loaded page, so differences go
        // as page calls instead of riding a load.
        documentPage->didFinishNavigation();
        update();
        while (!page.completions.empty()) page.completeNext(true);
        // One second runs every pending timer, the 50 ms scroll restore included.
        scheduler.advance(1s);
        // Drops everything recorded so far, so a test sees only the calls its own steps cause.
        page.takeCalls();
        return *documentPage;
    }

    Wanted view;
    int activations = 0;
    // Records each page call as a string such as "load [theme]html @ base" and holds the pending
    // answers that completeNext and completeLatest settle.
    test::RecordingPage page;
    test::FakeWorkspace workspace;
    test::FakeClipboard clipboard;
    // Timers fire only from advance, so 49 ms against 50 ms can be checked exactly.
    VirtualScheduler scheduler;
    // Owned by the fixture so a test can destroy the object while answers and timers are still
    // pending.
    std::unique_ptr<DocumentPage> documentPage;
};

TEST_F(DocumentPageTest, CreationLoadsThePageOnceInItsTheme) {
    create();
    // The load carries the theme and the folder as a file URL ending in a slash.
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>one</p> @ file:///docs/"));

    // The load in flight already carries the fragment and the theme; the find is sent as it is.
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("call findInPage(query); query=old"));
    documentPage->didFinishNavigation();
    // Nothing follows the finished load: the wanted state already went with it and no scroll
    // position was reported.
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
}

struct UpdateCase {
    const char* name;
    std::function<void(Wanted&)> change;     // what the pane wants changes, and it tells the page
    std::function<void(DocumentPage&)> ask;  // or the pane asks the page to act
    // The expected calls after the change and the request, in order; an empty list means a settled
    // page needs nothing.
    std::vector<std::string> calls;
};

class DocumentPageUpdateTest : public DocumentPageTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(DocumentPageUpdateTest, TurnsEachChangeAndRequestIntoOnePageCall) {
    settled();
    // Change-only cases leave ask empty and request-only cases leave change empty; an empty
    // std::function tests false.
    if (GetParam().change) GetParam().change(view);
    update();
    if (GetParam().ask) GetParam().ask(*documentPage);
    EXPECT_EQ(page.takeCalls(), GetParam().calls);
}

// A new folder, or none, causes a full load whether or not the fragment changed, while a new
// fragment under the same folder goes as the html argument of updateContent, quotes and all. Theme
// and find navigation go as eval calls.
INSTANTIATE_TEST_SUITE_P(
    DocumentPage, DocumentPageUpdateTest,
    ::testing::Values(
        UpdateCase{"NothingChanged", {}, {}, {}},
        UpdateCase{
            "DarkToAuto", [](Wanted& v) { v.appearanceMode = AppearanceMode::automatic; }, {}, {"eval setTheme(null)"}},
        UpdateCase{
            "DarkToLight", [](Wanted& v) { v.appearanceMode = AppearanceMode::light; }, {}, {"eval setTheme('light')"}},
        UpdateCase{
            "NewFragment", [](Wanted& v) { v.html = "<p>two</p>"; }, {}, {"call updateContent(html); html=<p>two</p>"}},
        UpdateCase{"FragmentWithQuotesTravelsAsAnArgument",
                   [](Wanted& v) { v.html = "<p>\"');alert(1)//</p>"; },
                   {},
                   {"call updateContent(html); html=<p>\"');alert(1)//</p>"}},
        UpdateCase{"OtherFolderSameFragment",
                   [](Wanted& v) { v.baseURL = "/other"; },
                   {},
                   {"load [dark]<p>one</p> @ file:///other/"}},
        UpdateCase{"OtherFolderNewFragment",
                   [](Wanted& v) {
                       v.baseURL = "/other";
                       v.html = "<p>two</p>";
                   },
                   {},
                   {"load [dark]<p>two</p> @ file:///other/"}},
        UpdateCase{"NoFolder", [](Wanted& v) { v.baseURL.reset(); }, {}, {"load [dark]<p>one</p> @ about:blank"}},
        UpdateCase{"FindQuery", [](Wanted& v) { v.findQuery = "new"; }, {}, {"call findInPage(query); query=new"}},
        UpdateCase{"FindQueryCleared", [](Wanted& v) { v.findQuery.clear(); }, {}, {"call findInPage(query); query="}},
        UpdateCase{"Next", {}, [](DocumentPage& p) { p.findNext(); }, {"eval findNext();"}},
        UpdateCase{"Previous", {}, [](DocumentPage& p) { p.findPrevious(); }, {"eval findPrev();"}},
        UpdateCase{"Print", {}, [](DocumentPage& p) { p.print(); }, {"print"}},
        UpdateCase{"EverythingInOrder",
                   [](Wanted& v) {
                       // Set in the reverse of the output order, so the expected list shows the
                       // page object's own order: content, theme, find, then the requests.
                       v.findQuery = "q";
                       v.appearanceMode = AppearanceMode::light;
                       v.html = "<p>all</p>";
                   },
                   [](DocumentPage& p) {
                       p.findNext();
                       p.findPrevious();
                       p.print();
                   },
                   {"call updateContent(html); html=<p>all</p>", "eval setTheme('light')",
                    "call findInPage(query); query=q", "eval findNext();", "eval findPrev();", "print"}}),
    test::CaseName());

TEST_F(DocumentPageTest, ContentUpdateRestoresTheScrollPositionFiftyMillisecondsLater) {
    settled();
    // The position to restore is the one reported before the content changes.
    scrolledTo(0.25);
    view.html = "<p>two</p>";
    update();
    page.takeCalls();
    scrolledTo(0.9);  // what the page reports in between does not change the restore
    // 49 ms sends nothing; the restore is due exactly 50 ms after the update.
    scheduler.advance(49ms);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    scheduler.advance(1ms);
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval restoreScroll(0.25)"));
}

TEST_F(DocumentPageTest, FailedContentUpdateLoadsTheLatestContentAndRestoresItsScroll) {
    settled();
    scrolledTo(0.5);
    view.html = "<p>two</p>";
    // Two content calls are now pending: one for two and one for three with the automatic theme.
    update();
    view.html = "<p>three</p>";
    view.appearanceMode = AppearanceMode::automatic;
    update();
    page.takeCalls();
    scheduler.advance(1s);  // both early restores reach the old page
    page.takeCalls();

    // The first content call fails, so the page is loaded again with the latest content and theme,
    // [none] for automatic, not with two.
    page.completeNext(false);
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [none]<p>three</p> @ file:///docs/"));
    // The newer call fails as well; the load in flight already carries its content.
    page.completeNext(false);
    EXPECT_THAT(page.takeCalls(), IsEmpty());

    // The restore waits for the new load to finish, then uses 0.5, the position before both
    // updates.
    documentPage->didFinishNavigation();
    scheduler.advance(50ms);
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval restoreScroll(0.5)"));
}

TEST_F(DocumentPageTest, ChangedBlocksAloneTravelWhenBothEndsStay) {
    view.html = "<h1 id=\"a\">A</h1>\n\n<p>one</p>\n\n<p>end</p>\n";
    settled();
    view.html = "<h1 id=\"a\">A</h1>\n\n<p>two</p>\n\n<p>end</p>\n";
    update();
    // Worked example: <h1 id="a">A</h1> with its blank line is 19 bytes and <p>two</p> with two
    // line ends is 12, so the changed block spans bytes 19 to 31 of the new fragment; one block is
    // kept at each end and only the middle one's html travels.
    EXPECT_THAT(page.takeCalls(), ElementsAre("call updateContentBlocks(shownShape, keepFront, keepBack, html, from, to); "
                                              "shownShape=h1,# p,# p,# keepFront=1 keepBack=1 html=<p>two</p>\n\n from=19 to=31"));
}

TEST_F(DocumentPageTest, RefusedBlockUpdateReplacesTheWholeContentWithTheLatest) {
    view.html = "<p>one</p>\n\n<p>end</p>\n";
    settled();
    view.html = "<p>two</p>\n\n<p>end</p>\n";
    update();
    view.html = "<p>three</p>\n\n<p>end</p>\n";
    update();
    // Both block updates are pending; the first answer settles the one for two.
    page.takeCalls();
    // A refused block update is followed by an updateContent carrying three, the latest fragment,
    // rather than two.
    page.completeNext(false);
    EXPECT_THAT(page.takeCalls(), ElementsAre("call updateContent(html); html=<p>three</p>\n\n<p>end</p>\n"));
    // Only when the whole replacement fails too is the page loaded again.
    page.completeNext(true);
    page.completeNext(false);
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>three</p>\n\n<p>end</p>\n @ file:///docs/"));
}

TEST_F(DocumentPageTest, ChangesDuringALoadRestartItOrFollowItsEnd) {
    create();
    update();
    page.takeCalls();

    view.html = "<p>two</p>";
    // While the first load is still in flight, new content restarts it rather than updating the
    // page being replaced.
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>two</p> @ file:///docs/"));

    view.appearanceMode = AppearanceMode::light;
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval setTheme('light')"));  // reaches the old page only
    // Finishing navigation replays the theme changed during the load onto the newly loaded page.
    documentPage->didFinishNavigation();
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval setTheme('light')"));

    view.html = "<p>three</p>";
    update();
    // Once loaded, content changes are updates again.
    EXPECT_THAT(page.takeCalls(), ElementsAre("call updateContent(html); html=<p>three</p>"));
}

TEST_F(DocumentPageTest, APageReadyBeforeItsImagesTakesPageCallsAndLeavesTheScrollToTheLoadsEnd) {
    settled();
    scrolledTo(0.4);
    // When the web process ends, the last content is loaded again in the theme it was loaded with,
    // and the newer theme follows as an eval.
    documentPage->webContentProcessDidTerminate();
    view.appearanceMode = AppearanceMode::light;
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>one</p> @ file:///docs/", "eval setTheme('light')"));

    // Parsed and scripted, its remote images still loading: the theme is fixed, a save is a page call.
    documentPage->pageReady();
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval setTheme('light')"));
    view.html = "<p>two</p>";
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("call updateContent(html); html=<p>two</p>"));
    // The content call succeeds and the timers run, yet no restore goes out before the load ends.
    page.completeNext(true);
    scheduler.advance(1s);
    page.takeCalls();

    // The scroll position comes back once the whole load has ended, when the images have their size.
    documentPage->didFinishNavigation();
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    // The same 50 ms delay as after a content update.
    scheduler.advance(50ms);
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval restoreScroll(0.4)"));
}

TEST_F(DocumentPageTest, APageEndedForNotAnsweringShowsTheNoticeUntilTheContentChanges) {
    settled();
    scrolledTo(0.4);
    view.html = "<p>held</p>";
    update();
    EXPECT_THAT(page.takeCalls(), ElementsAre("call updateContent(html); html=<p>held</p>"));
    // The notice page is loaded under the same folder and theme as content would be.
    const std::string notice = "load [dark]" + std::string(DocumentPage::stoppedAnsweringNotice) + " @ file:///docs/";
    // Reported as not answering before the process ends, so the reload shows the notice instead of
    // held, the content on its way.
    documentPage->pageStoppedAnswering();
    documentPage->webContentProcessDidTerminate();
    EXPECT_THAT(page.takeCalls(), ElementsAre(notice));
    page.completeNext(false);  // the call the ended page never answered
    documentPage->didFinishNavigation();
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());  // nothing of the content it replaced, no scroll restore

    // The same content again would hold the new page too; a notice page that dies shows the notice again.
    update();
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    documentPage->webContentProcessDidTerminate();
    EXPECT_THAT(page.takeCalls(), ElementsAre(notice));
    documentPage->didFinishNavigation();

    // Other content gets a page of its own, and a later death reloads it as any other.
    view.html = "<p>two</p>";
    update();
    // Goes as a load, not as an update to the notice page.
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>two</p> @ file:///docs/"));
    documentPage->didFinishNavigation();
    documentPage->webContentProcessDidTerminate();
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>two</p> @ file:///docs/"));
}

TEST_F(DocumentPageTest, DeadWebProcessReloadsTheLastContentAndItsScrollPosition) {
    settled();
    scrolledTo(0.4);
    documentPage->webContentProcessDidTerminate();
    // The reload carries the last content; the scroll position is held back.
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [dark]<p>one</p> @ file:///docs/"));
    // No restore while the reload is still loading, however long it takes.
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    documentPage->didFinishNavigation();
    // The restore comes 50 ms after the reload finishes, with the 0.4 reported before the process
    // ended.
    scheduler.advance(49ms);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    scheduler.advance(1ms);
    EXPECT_THAT(page.takeCalls(), ElementsAre("eval restoreScroll(0.4)"));

    // Only once: a later finished load restores nothing.
    documentPage->didFinishNavigation();
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
}

TEST_F(DocumentPageTest, DeadWebProcessAtTheTopOrDuringTheFirstLoadRestoresNothing) {
    // Automatic here, so the recorded loads show [none].
    view.appearanceMode = AppearanceMode::automatic;
    create();
    page.takeCalls();
    // The page it was made with is loaded again: a process that dies before showing it must not
    // leave the pane blank.
    documentPage->webContentProcessDidTerminate();
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [none]<p>one</p> @ file:///docs/"));

    // After this the page is loaded but was never scrolled.
    update();
    documentPage->didFinishNavigation();
    scheduler.advance(1s);
    page.takeCalls();
    documentPage->webContentProcessDidTerminate();
    // Reloaded again with the same content; with no scroll position reported, the finished load
    // restores nothing.
    EXPECT_THAT(page.takeCalls(), ElementsAre("load [none]<p>one</p> @ file:///docs/"));
    documentPage->didFinishNavigation();
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
}

// A fragment well past the size at which content travels in parts.
std::string longFragment() {
    std::string html;
    // Grows a paragraph at a time until it is at least twice partedContentBytes, so the fragment
    // is always parted.
    for (int i = 0; html.size() < 2 * ContentPlan::partedContentBytes; ++i) {
        html += "<p>Paragraph " + std::to_string(i) + " of a long document, with some words in it.</p>\n";
    }
    return html;
}

// The fragment that a first part (a recorded call between prefix and suffix) and an appendContent
// call with cuts together carry, or a note of what went wrong.
std::string partedContent(const std::string& firstCall, std::string_view prefix, std::string_view suffix,
                          const std::string& appendCall) {
    const std::string_view appendPrefix = "call appendContent(html, cuts, at); html=";
    // A call without the expected shape gives a note with the start of the append call, so the
    // comparison fails readably.
    if (!firstCall.starts_with(prefix) || !firstCall.ends_with(suffix) || !appendCall.starts_with(appendPrefix)) {
        return "not parted: " + appendCall.substr(0, 60);
    }
    // The html is followed by " cuts=", six characters; nothing after them means the append
    // carried no cuts.
    const std::size_t cuts = appendCall.rfind(" cuts=");
    if (cuts == std::string::npos || appendCall.size() == cuts + 6) return "no cuts";
    // The first part is the first call less its prefix and suffix, the rest is the append's html
    // up to " cuts=", and the two are joined.
    return firstCall.substr(prefix.size(), firstCall.size() - prefix.size() - suffix.size())
           + appendCall.substr(appendPrefix.size(), cuts - appendPrefix.size());
}

TEST_F(DocumentPageTest, LongContentGoesFirstScreensFirstAndTheRestAppended) {
    const std::string html = longFragment();
    settled();
    view.html = html;
    update();
    std::vector<std::string> calls = page.takeCalls();
    // One updateContent with the first part and one appendContent with the rest.
    ASSERT_EQ(calls.size(), 2u);
    // The whole first call, prefix included, stays within twice firstPartBytes.
    EXPECT_LE(calls[0].size(), ContentPlan::firstPartBytes * 2);
    EXPECT_EQ(partedContent(calls[0], "call updateContent(html); html=", "", calls[1]), html);

    // A new page carries the first part, and the rest follows once it has loaded and drawn.
    create();
    calls = page.takeCalls();
    // A new object loads only the first part.
    ASSERT_EQ(calls.size(), 1u);
    documentPage->didFinishNavigation();
    // Once loaded, the page is asked to answer after its next frame is drawn.
    EXPECT_THAT(page.takeCalls(), ElementsAre("call return afterNextFrame();"));
    // Answering that call sends the append with the rest.
    page.completeLatest(true);
    calls.push_back(page.takeCalls().at(0));
    EXPECT_EQ(partedContent(calls[0], "load [dark]", " @ file:///docs/", calls[1]), html);

    // A find asked before the first frame comes after the rest; a load in between drops the rest
    // held for the page it replaces.
    create();
    documentPage->didFinishNavigation();
    page.takeCalls();
    update();
    calls = page.takeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with("call appendContent(html, cuts, at);")) << calls[0].substr(0, 40);
    EXPECT_THAT(calls, Contains("call findInPage(query); query=old"));
    create();
    documentPage->didFinishNavigation();
    // The new folder forces a load while the rest for the old page is still held.
    view.baseURL = "/elsewhere";
    update();
    EXPECT_TRUE(page.takeCalls().front().starts_with("load ")) << "a new page for the new folder";
    // Answering the pending call now sends no append.
    page.completeLatest(true);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
}

// A rest of megabytes reaches the page in pieces that end between characters (most of its bytes
// are inside three-byte ones), and the append that follows them carries the last piece and the cuts.
TEST_F(DocumentPageTest, ALongRestTravelsInPiecesThatJoinIntoIt) {
    constexpr std::size_t pieceBytes = ContentPlan::contentPieceBytes;
    std::string html;
    // Sized so that, as the five calls asserted below show, the rest after the first part splits
    // into three full pieces and a remainder that rides the append.
    for (int i = 0; html.size() < 3 * pieceBytes + pieceBytes / 2; ++i) {
        // Each of these two characters is three bytes in UTF-8, so a cut at a fixed byte count
        // would usually fall inside one.
        html += "<p>" + std::to_string(i)
                + " \u4e16\u754c\u4e16\u754c\u4e16\u754c\u4e16\u754c\u4e16\u754c\u4e16\u754c</p>\n";
    }
    settled();
    view.html = html;
    update();
    const std::vector<std::string> calls = page.takeCalls();
    ASSERT_EQ(calls.size(), 5u);
    const std::string_view piecePrefix = "call receiveContent(html); html=";
    std::string joined = calls[0].substr(std::string_view("call updateContent(html); html=").size());
    for (std::size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(calls[i].starts_with(piecePrefix)) << calls[i].substr(0, 40);
        const std::string piece = calls[i].substr(piecePrefix.size());
        EXPECT_LE(piece.size(), pieceBytes);
        // A piece ends at most three bytes short of pieceBytes: a cut steps back only to the start
        // of the character it would split.
        EXPECT_GT(piece.size(), pieceBytes - 4);
        EXPECT_TRUE(isValidUTF8(piece)) << "piece " << i;
        joined += piece;
    }
    // joined takes the first call's place in partedContent with empty prefix and suffix, so first
    // part, pieces and append must rebuild the fragment.
    EXPECT_EQ(partedContent(joined, "", "", calls[4]), html);
}

// A long document's opening, shown while the whole rendered, becomes the whole by appending: the
// page keeps what it shows and where the reader is, whether it had finished loading or not.
TEST_F(DocumentPageTest, AnOpeningGrowsIntoTheWholeByAppendingTheRest) {
    const std::string whole = longFragment();
    // The opening is the whole up to paragraph 100, a prefix of the same fragment.
    const std::string opening = whole.substr(0, whole.find("<p>Paragraph 100 "));
    const std::string_view append = "call appendContent(html, cuts, at); html=";

    view.html = opening;
    settled();
    scrolledTo(0.3);
    view.html = whole;
    update();
    // The find asked of the opening covers the whole once it is there.
    std::vector<std::string> calls = page.takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The page already holds the opening, so one append carries what follows it and the find comes
    // after.
    EXPECT_EQ(partedContent(opening, "", "", calls[0]), whole);
    EXPECT_EQ(calls[1], "call findInPage(query); query=old");
    // No restore follows: appending leaves the page where it is.
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());

    view.html = opening;
    // Drops answers still pending for the object about to be replaced, so completeLatest below
    // answers the new page's call.
    page.completions.clear();
    create();
    EXPECT_EQ(page.takeCalls().size(), 1u);
    view.html = whole;
    update();
    // Changing to the whole while the opening loads never restarts the load.
    for (const std::string& call : page.takeCalls()) EXPECT_FALSE(call.starts_with("load")) << call.substr(0, 40);
    documentPage->didFinishNavigation();
    page.takeCalls();
    // Answering the frame call sends the append, then the find.
    page.completeLatest(true);
    calls = page.takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(partedContent(opening, "", "", calls[0]), whole);
    EXPECT_EQ(calls[1], "call findInPage(query); query=old");

    // An opening that the whole changes (a link defined further on, say) is replaced, in parts.
    view.html = "<p>Changed</p>\n" + opening;
    settled();
    view.html = whole;
    update();
    calls = page.takeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with("call updateContent(html)")) << calls[0].substr(0, 40);
    EXPECT_TRUE(calls[1].starts_with(append)) << calls[1].substr(0, 40);
}

TEST_F(DocumentPageTest, FailedAppendLoadsTheLatestContent) {
    settled();
    view.html = longFragment();
    update();
    page.takeCalls();
    // The first part's updateContent succeeds and the append fails.
    page.completeNext(true);
    page.completeNext(false);
    const std::vector<std::string> calls = page.takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("load [dark]<p>Paragraph 0 ")) << calls[0].substr(0, 40);
    // Prefix and folder included, the reload is still shorter than the fragment, so it carries
    // only part of it.
    EXPECT_LT(calls[0].size(), view.html.size());
}

TEST_F(DocumentPageTest, CompletionsAfterThePageObjectWentDoNothing) {
    settled();
    view.html = "<p>two</p>";
    update();
    page.takeCalls();
    // Destroyed while its content call is still pending.
    documentPage.reset();
    page.completeNext(false);
    scheduler.advance(1s);
    EXPECT_THAT(page.takeCalls(), IsEmpty());
    // Nothing is left waiting on the scheduler either, such as a scroll restore.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

struct MessageCase {
    const char* name;
    const char* channel;
    ScriptMessageBody body;
    std::vector<std::string> opened;
    // The expected fraction after the message; 0.125 is the position set before it, so another
    // value means the message moved it.
    double scrollFraction;
    // How many times onActivated ran.
    int activations;
    // Texts the fake clipboard received; none unless given.
    std::vector<std::string> copied = {};
};

class DocumentPageMessageTest : public DocumentPageTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(DocumentPageMessageTest, AnswersOnlyWellFormedMessages) {
    settled();
    scrolledTo(0.125);
    documentPage->didReceiveScriptMessage(GetParam().channel, GetParam().body);
    EXPECT_EQ(workspace.openedURLs, GetParam().opened);
    EXPECT_EQ(documentPage->scrollFraction(), GetParam().scrollFraction);
    EXPECT_EQ(activations, GetParam().activations);
    EXPECT_EQ(clipboard.texts, GetParam().copied);
    // No message makes the object call the page.
    EXPECT_THAT(page.takeCalls(), IsEmpty());
}

struct ExternalCase {
    std::string name;
    std::string url;
    // std::nullopt means the address is not handed over at all.
    std::optional<std::string> handedOver;
};

// gtest prints a parameter through PrintTo in test names and failure messages; here only its name.
void PrintTo(const ExternalCase& row, std::ostream* out) { *out << row.name; }

class ExternalURLTest : public ::testing::TestWithParam<ExternalCase> {};

TEST_P(ExternalURLTest, HandsOverOnlyWebAddressesAndMessages) {
    EXPECT_EQ(externalURL(GetParam().url), GetParam().handedOver);
}

// Web addresses pass unchanged, query and fragment included. For mailto, attach and attachment
// fields in any case, percent-encoded names too, are dropped, as are the fragment and empty
// fields, while the other fields keep their order. Other schemes yield nothing.
INSTANTIATE_TEST_SUITE_P(
    DocumentPage, ExternalURLTest,
    ::testing::Values(
        ExternalCase{"WebAddressAsWritten", "https://example.org/a?attach=/etc/passwd#x",
                     "https://example.org/a?attach=/etc/passwd#x"},
        ExternalCase{"MessageFieldsKept", "mailto:a@example.invalid?subject=Hi&Cc=b@example.invalid&body=x%20y",
                     "mailto:a@example.invalid?subject=Hi&Cc=b@example.invalid&body=x%20y"},
        ExternalCase{"AttachDropped", "mailto:a@example.invalid?attach=/etc/passwd", "mailto:a@example.invalid"},
        ExternalCase{"AttachmentsInAnyCaseOrEncodingDropped",
                     "mailto:a@example.invalid?ATTACHMENT=/etc/passwd&subject=Hi&%61ttach=~/.ssh/id_rsa&body=b",
                     "mailto:a@example.invalid?subject=Hi&body=b"},
        ExternalCase{"FragmentDropped", "mailto:a@example.invalid?to=b@example.invalid#attach=x",
                     "mailto:a@example.invalid?to=b@example.invalid"},
        ExternalCase{"EmptyFieldsDropped", "mailto:a@example.invalid?&&subject=Hi&",
                     "mailto:a@example.invalid?subject=Hi"},
        ExternalCase{"OtherSchemeNothing", "ftp://example.org/", std::nullopt}),
    inkwarden::test::CaseName());

// Only http, https and mailto addresses, in any case, reach the workspace; openURL and copyText
// need a string body and scrollPosition a number, while paneActivated takes any body. An empty
// string is still copied.
INSTANTIATE_TEST_SUITE_P(
    DocumentPage, DocumentPageMessageTest,
    ::testing::Values(
        MessageCase{"OpenURLHttps",
                    "openURL",
                    std::string("https://example.com/a?b#c"),
                    {"https://example.com/a?b#c"},
                    0.125,
                    0},
        MessageCase{"OpenURLUpperCaseScheme",
                    "openURL",
                    std::string("HTTPS://EXAMPLE.COM/"),
                    {"HTTPS://EXAMPLE.COM/"},
                    0.125,
                    0},
        MessageCase{"OpenURLHttp", "openURL", std::string("http://example.com/"), {"http://example.com/"}, 0.125, 0},
        MessageCase{"OpenURLMailto",
                    "openURL",
                    std::string("mailto:reader@example.com"),
                    {"mailto:reader@example.com"},
                    0.125,
                    0},
        MessageCase{"OpenURLFtpIgnored", "openURL", std::string("ftp://example.com/file"), {}, 0.125, 0},
        MessageCase{"OpenURLFileIgnored", "openURL", std::string("file:///etc/passwd"), {}, 0.125, 0},
        MessageCase{"OpenURLAboutIgnored", "openURL", std::string("about:blank"), {}, 0.125, 0},
        MessageCase{"OpenURLJavascriptIgnored", "openURL", std::string("javascript:alert(1)"), {}, 0.125, 0},
        MessageCase{"OpenURLWithoutSchemeIgnored", "openURL", std::string("no scheme at all"), {}, 0.125, 0},
        MessageCase{"OpenURLEmptyIgnored", "openURL", std::string(""), {}, 0.125, 0},
        MessageCase{"OpenURLNumberIgnored", "openURL", 1.0, {}, 0.125, 0},
        MessageCase{"ScrollPositionNumber", "scrollPosition", 0.75, {}, 0.75, 0},
        MessageCase{"ScrollPositionStringIgnored", "scrollPosition", std::string("0.75"), {}, 0.125, 0},
        MessageCase{"ScrollPositionNullIgnored", "scrollPosition", std::monostate{}, {}, 0.125, 0},
        MessageCase{"PaneActivatedNull", "paneActivated", std::monostate{}, {}, 0.125, 1},
        MessageCase{"PaneActivatedAnyBody", "paneActivated", std::string("anything"), {}, 0.125, 1},
        // Code is copied exactly: white space, line ends, markup characters and all.
        MessageCase{"CopyTextExactly",
                    "copyText",
                    std::string("\tint a = 1;  \r\n<b>&amp;</b> → ✓\n\n"),
                    {},
                    0.125,
                    0,
                    {"\tint a = 1;  \r\n<b>&amp;</b> → ✓\n\n"}},
        MessageCase{"CopyTextEmpty", "copyText", std::string(), {}, 0.125, 0, {""}},
        MessageCase{"CopyTextNumberIgnored", "copyText", 1.0, {}, 0.125, 0},
        MessageCase{"CopyTextNullIgnored", "copyText", std::monostate{}, {}, 0.125, 0},
        MessageCase{"UnknownChannelIgnored", "somethingElse", std::string("https://example.com/"), {}, 0.125, 0}),
    test::CaseName());

struct NavigationCase {
    const char* name;
    NavigationType type;
    const char* url;
    NavigationPolicy policy;
    std::vector<std::string> opened;
};

class DocumentPageNavigationTest : public DocumentPageTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(DocumentPageNavigationTest, LinksNeverNavigateThePage) {
    settled();
    // Every case but the page's own load of its folder is cancelled; addresses from links are
    // handed to the workspace instead.
    EXPECT_EQ(documentPage->decidePolicy(GetParam().type, GetParam().url), GetParam().policy);
    EXPECT_EQ(workspace.openedURLs, GetParam().opened);
}

TEST_F(DocumentPageTest, ALinkToAnAnchorOfThePageScrollsThere) {
    settled();
    // A link to a fragment of the page's own base URL is cancelled and handled inside the page.
    EXPECT_EQ(documentPage->decidePolicy(NavigationType::linkActivated, "file:///docs/#%C3%BCber-uns"),
              NavigationPolicy::cancel);
    // The anchor is percent-decoded, %C3%BC becoming ü, before it reaches scrollToAnchor.
    EXPECT_THAT(page.calls, ElementsAre("call scrollToAnchor(anchor); anchor=\u00FCber-uns"));
    EXPECT_THAT(workspace.openedURLs, IsEmpty());
}

// Loads not started by a link are allowed only at the page's own base URL, with or without a
// fragment; other files, about:blank and remote addresses are cancelled. Every link activation is
// cancelled, and https and mailto ones are handed over.
INSTANTIATE_TEST_SUITE_P(
    DocumentPage, DocumentPageNavigationTest,
    ::testing::Values(
        NavigationCase{"OwnLoadOfTheFolder", NavigationType::other, "file:///docs/", NavigationPolicy::allow, {}},
        NavigationCase{
            "OwnLoadWithFragment", NavigationType::other, "file:///docs/#section", NavigationPolicy::allow, {}},
        NavigationCase{"OtherDocumentLoadCancelled",
                       NavigationType::other,
                       "file:///docs/dropped.md",
                       NavigationPolicy::cancel,
                       {}},
        NavigationCase{"AboutBlankCancelled", NavigationType::other, "about:blank", NavigationPolicy::cancel, {}},
        NavigationCase{
            "RemoteLoadCancelled", NavigationType::other, "https://example.com/", NavigationPolicy::cancel, {}},
        NavigationCase{"LinkToFragmentStaysInPage",
                       NavigationType::linkActivated,
                       "file:///docs/#section",
                       NavigationPolicy::cancel,
                       {}},
        NavigationCase{
            "LinkToTheFolderCancelled", NavigationType::linkActivated, "file:///docs/", NavigationPolicy::cancel, {}},
        NavigationCase{"LinkHttpsUpperCaseOpened",
                       NavigationType::linkActivated,
                       "HTTPS://example.com/",
                       NavigationPolicy::cancel,
                       {"HTTPS://example.com/"}},
        NavigationCase{"LinkMailtoOpened",
                       NavigationType::linkActivated,
                       "mailto:reader@example.com",
                       NavigationPolicy::cancel,
                       {"mailto:reader@example.com"}},
        NavigationCase{
            "LinkFtpIgnored", NavigationType::linkActivated, "ftp://example.com/", NavigationPolicy::cancel, {}},
        NavigationCase{"LinkOtherDocumentIgnored",
                       NavigationType::linkActivated,
                       "file:///docs/other.md",
                       NavigationPolicy::cancel,
                       {}},
        NavigationCase{"LinkEmptyIgnored", NavigationType::linkActivated, "", NavigationPolicy::cancel, {}}),
    test::CaseName());

TEST(ShortestDecimal, ReadsBackAsTheSameNumber) {
    struct Case {
        double value;
        const char* text;
    };
    // The shortest digits that read back as the same double, with ".0" on whole numbers and
    // exponent form for 1e-05; 0.1 + 0.2 needs seventeen significant digits.
    for (const Case& c : {Case{0.0, "0.0"}, Case{0.25, "0.25"}, Case{1e-05, "1e-05"}, Case{1.0, "1.0"},
                          Case{0.4, "0.4"}, Case{0.1 + 0.2, "0.30000000000000004"}, Case{-0.5, "-0.5"}}) {
        EXPECT_EQ(shortestDecimal(c.value), c.text) << c.value;
    }
}

TEST(PageBaseURI, NamesTheFolderWithATrailingSlash) {
    // No folder means about:blank.
    EXPECT_EQ(pageBaseURI(std::nullopt), "about:blank");
    // The space becomes %20 and # becomes %23, so it cannot start a fragment; the trailing slash
    // makes relative references resolve inside the folder.
    EXPECT_EQ(pageBaseURI(std::filesystem::path("/a b/c#d")), "file:///a%20b/c%23d/");
    // The root keeps a single slash.
    EXPECT_EQ(pageBaseURI(std::filesystem::path("/")), "file:///");
}

}  // namespace
}  // namespace inkwarden
