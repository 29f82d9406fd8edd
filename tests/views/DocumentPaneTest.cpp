/*
 * Tests of a document pane: each test writes a Markdown file into a temporary folder, opens it in
 * a pane with a render service on the main loop, and checks the page that WebKit shows through a
 * WebViewFixture wrapped around the pane's web view. The fixture's members hold the state shared
 * by each test: the folder and document path, a fake workspace that records the links handed to
 * the desktop, a fake clipboard and the render service. A test calls open before any wait, since
 * the waits and page queries go through the page wrapper that open creates. The cases cover saves,
 * read failures, slow renders, print requests, links, relative images, a web process that dies,
 * and the find bar.
 */
#include "InkwardenApp/Views/Window/DocumentPane.h"

#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include "model/DesktopFakes.h"
#include "support/CaseName.h"
#include "support/MainLoop.h"
#include "support/SlowDocuments.h"
#include "support/TemporaryDirectory.h"
#include "views/GtkmmSetup.h"
#include "views/PageWait.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/root.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TemporaryDirectory;
using test::WebViewFixture;
using test::writeFile;
using ::testing::ElementsAre;

// A document pane in a window of its own, with its own render service on the main loop and links
// going to a fake desktop.
class DocumentPaneTest : public ::testing::Test {
protected:
    // GTK and gtkmm are set up once per suite, before any test builds a widget.
    static void SetUpTestSuite() { test::initializeGtkmm(); }

    void open(const fs::path& url) { open(url, service); }
    // Only the slow-document test passes its own render service; every other test uses the
    // fixture's.
    void open(const fs::path& url, DocumentRenderService& renderService) {
        // The last service is a callback that ignores its three arguments here.
        pane = std::make_unique<DocumentPane>(
            url, AppearanceMode::automatic,
            DocumentPane::Services{renderService, workspace, clipboard, Scheduler::main(),
                                   [](std::string_view, double, std::string_view) {}});
        // Built after the pane, since it wraps the pane's widget and the web view inside it.
        page = std::make_unique<WebViewFixture>(GTK_WIDGET(pane->gobj()), pane->webView().webView());
    }

    void waitForPage(const std::string& condition) { test::waitForDocument(*page, condition); }
    void waitForText(const std::string& text) { test::waitForDocumentText(*page, text); }
    // Scroll position as a fraction of the scrollable height: with scrollHeight 3000, innerHeight
    // 1000 and scrollY 800 it gives 800 / 2000 = 0.4; a page no taller than the window gives 0,
    // not a division by zero or a negative number.
    double pageScrollFraction() {
        return page->evaluateNumber(
            "(function () { var max = document.documentElement.scrollHeight - window.innerHeight;"
            " return max > 0 ? window.scrollY / max : 0; })()");
    }

    // Declared before document, which is built from it; members are initialized in declaration
    // order.
    TemporaryDirectory directory;
    // The document sits in a subfolder, and the pane uses that folder as the page's base URI.
    const fs::path document = directory / "notes" / "document.md";
    // Records each URL the pane hands to the desktop, in order; the link test reads openedURLs.
    test::FakeWorkspace workspace;
    test::FakeClipboard clipboard;
    DocumentRenderService service{Scheduler::main()};
    std::unique_ptr<DocumentPane> pane;
    std::unique_ptr<WebViewFixture> page;

    // Releases the page wrapper before the pane whose web view it wraps, while the test is still
    // running.
    void TearDown() override {
        page.reset();
        pane.reset();
    }
};

TEST_F(DocumentPaneTest, ShowsTheDocumentAndEverySaveOfIt) {
    writeFile(document, "# Reading\n\nThe first version.\n");
    open(document);
    waitForText("The first version.");
    EXPECT_EQ(page->evaluateString("document.querySelector('#content h1').textContent"), "Reading");
    // The model keeps the raw Markdown, not the rendered HTML.
    EXPECT_EQ(pane->model().currentText(), "# Reading\n\nThe first version.\n");

    writeFile(document, "# Reading\n\nThe second version.\n");
    waitForText("The second version.");
    EXPECT_FALSE(page->evaluateBool("document.body.textContent.indexOf('first version') >= 0"));
    // The page's URI is the document's folder with a trailing slash, so relative paths resolve
    // beside the file.
    EXPECT_EQ(std::string(webkit_web_view_get_uri(pane->webView().webView())),
              "file://" + document.parent_path().string() + "/");
}

TEST_F(DocumentPaneTest, ASaveWhileAnImageStillLoadsChangesThePageInPlace) {
    // A server that takes the connection and never answers: the page's load never ends.
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    // The zeroed address leaves port 0, so bind takes any free loopback port; getsockname then
    // reads back the port the kernel chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Connections queue in the backlog but are never accepted or answered, so the image request
    // hangs and the page never finishes loading.
    ASSERT_EQ(listen(server, 8), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string image =
        "<img src=\"http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/badge.svg\" alt=\"badge\">\n\n";

    // Asked again and again rather than waited for inside the page, since the first question may
    // reach the page that the document's own replaces.
    const auto waitForShown = [this](const std::string& text) {
        // Checks that #content exists before reading it, since the page asked may be one that is
        // about to be replaced.
        const std::string shown =
            "document.getElementById('content') !== null && "
            "document.getElementById('content').textContent.indexOf('"
            + text + "') >= 0";
        // Evaluates the check on each main-loop pass, for up to 10 seconds.
        ASSERT_TRUE(test::iterateMainLoopUntil([&] { return page->evaluateBool(shown); }, 10s)) << text;
    };
    writeFile(document, image + "The first version.\n");
    open(document);
    waitForShown("The first version.");
    // A marker on window survives only while the same page stays loaded, so it shows whether the
    // save reloaded the page.
    page->evaluate("window.sameDocument = true; 0");
    // Precondition of the case: the hanging image must still hold the load open.
    ASSERT_TRUE(webkit_web_view_is_loading(pane->webView().webView()));

    writeFile(document, image + "The second version.\n");
    // The second save has to reach the page while its load is still running.
    waitForShown("The second version.");
    EXPECT_TRUE(page->evaluateBool("window.sameDocument === true"));
    close(server);
}

struct NoticeCase {
    const char* name;
    // The file is filled with that many '#' bytes.
    long size;  // -1: no file at all
    const char* title;
};

class DocumentPaneNoticeTest : public DocumentPaneTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(DocumentPaneNoticeTest, ShowsWhyTheDocumentCannotBeRead) {
    if (GetParam().size >= 0) writeFile(document, std::string(static_cast<std::size_t>(GetParam().size), '#'));
    open(document);
    waitForText(GetParam().title);
    EXPECT_EQ(page->evaluateString("document.querySelector('#content strong').textContent"), GetParam().title);
    EXPECT_EQ(page->evaluateString("document.querySelector('#content span').textContent"), "document.md");
}

// The TooLarge case uses 10'000'001 bytes, one byte past ten million. test::CaseName() supplies
// the generated test names.
INSTANTIATE_TEST_SUITE_P(DocumentPane, DocumentPaneNoticeTest,
                         ::testing::Values(NoticeCase{"Missing", -1, "File not found"},
                                           NoticeCase{"TooLarge", 10'000'001, "File exceeds 10 MB limit"}),
                         test::CaseName());

TEST_F(DocumentPaneTest, ADocumentThatTakesTooLongSaysSoAndItsNextSaveIsShown) {
    // A separate service whose render helper gets only one second of CPU; the helper path is empty
    // when locateHelper finds none.
    DocumentRenderService quickToGiveUp(
        Scheduler::main(), std::make_unique<RenderHelperPool>(RenderHelperPool::Options{
                               .executable = RenderHelperPool::locateHelper().value_or(""), .cpuLimit = 1s}));
    writeFile(document, test::wideTable(40'000));
    open(document, quickToGiveUp);
    waitForText("This document takes too long to display");
    // The notice names the file in its span, as the read-failure notices do.
    EXPECT_EQ(page->evaluateString("document.querySelector('#content span').textContent"), "document.md");

    writeFile(document, "# Fixed\n\nAn ordinary table now.\n");
    // After a timed-out render, the next save is still rendered by the same service.
    waitForText("An ordinary table now.");
}

// The print dialog starts from the main loop. A pane that goes before then takes its request with
// it: a dialog would otherwise open for a document no longer shown.
TEST_F(DocumentPaneTest, APrintRequestGoesWithItsPane) {
    writeFile(document, "# Printing\n");
    auto gone =
        std::make_unique<DocumentPane>(document, AppearanceMode::automatic,
                                       DocumentPane::Services{service, workspace, clipboard, Scheduler::main(),
                                                              [](std::string_view, double, std::string_view) {}});
    // The request is made and the pane destroyed before the main loop runs even once.
    gone->page().print();
    gone.reset();

    // A dialog that opens all the same is closed again, so that the test ends either way.
    bool dialogOpened = false;
    // Polls the toplevel windows every 10 ms for a print dialog and closes any it finds.
    const guint watch = g_timeout_add(
        10,
        [](gpointer opened) -> gboolean {
            GListModel* windows = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
                // g_list_model_get_item returns a new reference, which GLibPtr releases; the
                // toplevels list itself is not owned, so it is not wrapped.
                const GLibPtr<GObject> window(G_OBJECT(g_list_model_get_item(windows, i)));
                if (std::string_view(G_OBJECT_TYPE_NAME(window.get())) == "GtkPrintUnixDialog") {
                    *static_cast<bool*>(opened) = true;
                    gtk_window_close(GTK_WINDOW(window.get()));
                }
            }
            // Keeps polling until the source is removed below.
            return G_SOURCE_CONTINUE;
        },
        &dialogOpened);
    test::iterateMainLoopFor(500ms);
    // Removed before dialogOpened leaves scope, since the callback holds a pointer to it.
    g_source_remove(watch);
    EXPECT_FALSE(dialogOpened);
}

TEST_F(DocumentPaneTest, LinksGoToTheDesktopAndThePageNeverLeaves) {
    std::string text =
        "[web](https://example.com/page) [mail](mailto:reader@example.com) [ftp](ftp://example.com/f) "
        "[sibling](other.md) [down](#far-below)\n\n";
    // The paragraphs push the "Far below" heading well beyond the first screen, so following its
    // anchor must scroll.
    for (int i = 0; i < 80; ++i) text += "Paragraph " + std::to_string(i) + ".\n\n";
    text += "## Far below\n\n";
    for (int i = 0; i < 80; ++i) text += "More " + std::to_string(i) + ".\n\n";
    text += "The end.\n";
    writeFile(document, text);
    open(document);
    waitForText("The end.");
    page->installEventLog();
    const std::string pageURI = webkit_web_view_get_uri(pane->webView().webView());

    // Clicks the web, mail, ftp and sibling links; only the https and mailto links may reach the
    // desktop, and none may navigate the page.
    for (int link = 1; link <= 4; ++link) page->click("#content a:nth-of-type(" + std::to_string(link) + ")");
    page->flushMessages();
    EXPECT_THAT(workspace.openedURLs, ElementsAre("https://example.com/page", "mailto:reader@example.com"));

    // An anchor of the page itself moves within it.
    page->click("#content a:nth-of-type(5)");
    // The heading's id, far-below, comes from its text; the anchor counts as followed once the
    // page has scrolled and the heading lies within 40 pixels of the top.
    page->waitFor(
        "window.scrollY > 0 && Math.abs(document.getElementById('far-below').getBoundingClientRect().top) < 40");

    // Nothing else may replace the document, not even a navigation the page did not ask for.
    page->evaluate("window.location.href = 'file:///etc/hostname'; 0");
    page->flushMessages();
    EXPECT_FALSE(webkit_web_view_is_loading(pane->webView().webView()));
    EXPECT_TRUE(page->evaluateBool("document.getElementById('far-below') !== null"));
    // Only the prefix is compared, since following the anchor may have added a fragment to the
    // URI.
    EXPECT_EQ(std::string(webkit_web_view_get_uri(pane->webView().webView())).substr(0, pageURI.size()), pageURI);
}

TEST_F(DocumentPaneTest, RelativeImagesResolveInTheFolderOfTheDocumentShown) {
    // A 1 x 1 PNG beside each document.
    gsize size = 0;
    const GLibPtr<guchar> png(g_base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", &size));
    const fs::path other = directory / "elsewhere" / "other.md";
    // Both folders hold a file of the same name, so only the base folder decides which one an
    // image loads.
    for (const fs::path& folder : {document.parent_path(), other.parent_path()}) {
        writeFile(folder / "picture.png", std::string(reinterpret_cast<const char*>(png.get()), size));
    }
    writeFile(document, "![first](picture.png)\n\nIn the first folder.\n");
    writeFile(other, "![second](picture.png)\n\nIn the second folder.\n");

    open(document);
    waitForText("In the first folder.");
    // Switches the same pane to another document in another folder.
    pane->model().setURL(other);
    waitForText("In the second folder.");
    // Waits until the image has actually loaded, with the 1-pixel width of the PNG above.
    waitForPage("document.querySelector('img').complete && document.querySelector('img').naturalWidth === 1");
    // The image resolves against the second document's folder, not the first one's.
    EXPECT_EQ(page->evaluateString("document.querySelector('img').src"),
              fileURLString(other.parent_path()) + "/picture.png");
}

// Moments at which the web process dies.
enum class Kill { whileIdle, whileThePageLoads, whileAnUpdateIsInFlight, duringFind };

struct KillCase {
    const char* name;
    Kill moment;
};

// Lets gtest print a case by its name.
void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

class DocumentPaneKillTest : public DocumentPaneTest, public ::testing::WithParamInterface<KillCase> {
protected:
    // A heading and 199 lines, long enough for the page to scroll.
    static std::string longDocument(const std::string& lastLine) {
        std::string text = "# Long\n\n";
        for (int i = 0; i < 199; ++i) text += "Line " + std::to_string(i) + " of a long document.\n\n";
        return text + lastLine + "\n";
    }
    void killWebProcess() { webkit_web_view_terminate_web_process(pane->webView().webView()); }
};

TEST_P(DocumentPaneKillTest, ThePaneComesBackWithTheLatestTextAndItsScrollPosition) {
    writeFile(document, longDocument("The first last line."));
    open(document);
    waitForText("The first last line.");
    // restoreScroll is called inside the page to scroll to 40 % of the scrollable height.
    page->evaluate("restoreScroll(0.4)");
    // The model has to learn the position before the process dies, or there is nothing to restore.
    page->runUntil([&] { return std::abs(pane->model().scrollFraction() - 0.4) < 0.01; },
                   "the page to report its scroll position");

    std::string latest = "The first last line.";
    WebKitWebView* view = pane->webView().webView();
    switch (GetParam().moment) {
        case Kill::whileIdle: killWebProcess(); break;
        case Kill::whileThePageLoads:
            // The reload after a first death is itself cut short.
            killWebProcess();
            // Waits until the reload after the first death has started, then kills that one too.
            page->runUntil([&] { return webkit_web_view_is_loading(view); }, "the reload to start");
            killWebProcess();
            break;
        case Kill::whileAnUpdateIsInFlight:
            // Dies right after the pane handed the new version to the page.
            latest = "The saved last line.";
            writeFile(document, longDocument(latest));
            // Kills only once the pane has rendered the save, so the new text was on its way to
            // the dead page.
            page->runUntil([&] { return pane->model().renderedHTML().find(latest) != std::string::npos; },
                           "the pane to render the save");
            killWebProcess();
            break;
        case Kill::duringFind:
            // The find bar is open with a query typed at the moment the process dies.
            pane->model().setShowFindBar(true);
            pane->findField().set_text("Line");
            killWebProcess();
            break;
    }
    // nlohmann::json's dump writes the text as a quoted, escaped string that serves as a
    // JavaScript literal. The wait needs the latest text and the 0.4 scroll position both.
    waitForPage("document.getElementById('content').textContent.indexOf(" + nlohmann::json(latest).dump() +
                ") >= 0 && Math.abs(window.scrollY / (document.documentElement.scrollHeight - window.innerHeight)"
                " - 0.4) < 0.01");
    EXPECT_NEAR(pageScrollFraction(), 0.4, 0.01);
    // The model keeps the restored position too, not just the page.
    EXPECT_NEAR(pane->model().scrollFraction(), 0.4, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Moments, DocumentPaneKillTest,
                         ::testing::Values(KillCase{"WhileIdle", Kill::whileIdle},
                                           KillCase{"WhileThePageLoads", Kill::whileThePageLoads},
                                           KillCase{"WhileAnUpdateIsInFlight", Kill::whileAnUpdateIsInFlight},
                                           KillCase{"DuringFind", Kill::duringFind}),
                         test::CaseName());

// Ctrl+F and then typing at once: the first letter belongs in the field, so the field holds the
// focus before the request that showed the bar returns, while the bar has only begun to slide in.
TEST_F(DocumentPaneTest, TheFindFieldHasTheFocusAsSoonAsTheBarIsAskedFor) {
    writeFile(document, "alpha beta\n");
    open(document);
    waitForText("beta");
    // Three rounds show that the focus still moves at once after the bar has been closed and
    // opened again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        gtk_widget_grab_focus(
            GTK_WIDGET(pane->webView().webView()));  // the keyboard is with the page, as while reading
        // Lets the focus change reach the window before the bar is requested.
        test::dispatchPendingEvents();
        pane->model().setShowFindBar(true);
        // Read right after the request, without running the main loop, so the focus has to move
        // synchronously.
        Gtk::Widget* focus = pane->get_root()->get_focus();
        // The focus may be on the entry itself or on its inner text widget.
        EXPECT_TRUE(focus && (focus == &pane->findField() || focus->is_ancestor(pane->findField())));
        EXPECT_TRUE(pane->findField().get_mapped());
        page->sendKey("x");
        page->runUntil([&] { return !pane->findField().get_text().empty(); }, "the letter to reach the field");
        EXPECT_EQ(pane->findField().get_text(), "x");
        pane->model().setShowFindBar(false);
        // The bar has to be fully gone before the next round asks for it again.
        page->runUntil([&] { return !pane->findField().get_mapped(); }, "the find bar to close");
    }
}

TEST_F(DocumentPaneTest, TheFindBarFindsMovesAndClears) {
    writeFile(document, "alpha beta alpha gamma alpha\n");
    open(document);
    waitForText("gamma");
    int dismissed = 0;
    // Counts dismissals, so the Escape press below can be shown to close the bar exactly once.
    pane->model().onDismissFind = [&] { ++dismissed; };

    pane->model().setShowFindBar(true);
    GtkWidget* field = GTK_WIDGET(pane->findField().gobj());
    // A focus child in the field means its inner text widget holds the keyboard.
    page->runUntil([&] { return gtk_widget_get_mapped(field) && gtk_widget_get_focus_child(field) != nullptr; },
                   "the find field to show and take the focus");
    pane->findField().set_text("alpha");
    // "alpha" occurs three times in the text.
    waitForPage("document.querySelectorAll('mark.find-highlight').length === 3");

    // The current match is counted from 0, starting at the first.
    EXPECT_EQ(page->evaluateNumber("Inkwarden.find.current"), 0);

    // Return moves to the next match, Shift+Return back, each through the page's own functions.
    page->sendKey("Return");
    waitForPage("Inkwarden.find.current === 1");
    page->sendKey("Return", test::KeyModifier::shift);
    waitForPage("Inkwarden.find.current === 0");

    page->sendKey("Escape");
    page->runUntil([&] { return dismissed == 1; }, "Escape to close the find bar");
    // Escape clears the model's query and the field, and the highlights go too.
    EXPECT_EQ(pane->model().findQuery(), "");
    EXPECT_EQ(pane->findField().get_text(), "");
    waitForPage("document.querySelectorAll('mark.find-highlight').length === 0");
}

// A query typed letter by letter asks the page once a letter; the count shown is only ever the
// one of the query in the field, never that of a shorter query answered meanwhile.
TEST_F(DocumentPaneTest, TheFindCountShownIsTheQueryInTheField) {
    writeFile(document, "alpha beta alpha gamma alpha\n");
    open(document);
    waitForText("gamma");
    pane->model().setShowFindBar(true);
    std::vector<std::string> shown;
    // All five queries are set without running the main loop in between, so answers for shorter
    // queries may still be on their way.
    for (const char* typed : {"a", "al", "alp", "alph", "alpha"}) pane->findField().set_text(typed);
    page->runUntil(
        [&] {
            const std::string count = pane->findCount();
            // Records each new non-empty count, in the order it appears.
            if (!count.empty() && (shown.empty() || shown.back() != count)) shown.push_back(count);
            return count == "1 of 3";
        },
        "the count of the query typed");
    // Shorter queries such as "a" occur more often in this text, so a stale answer would have put
    // a different count in the list.
    EXPECT_THAT(shown, ElementsAre("1 of 3"));
}

}  // namespace
}  // namespace inkwarden
