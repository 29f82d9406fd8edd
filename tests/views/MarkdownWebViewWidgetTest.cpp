#include "InkwardenApp/Views/Page/MarkdownWebViewWidget.h"

#include "views/PageWait.h"
#include "views/WidgetPageTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace inkwarden {
namespace {

using test::WebViewFixture;

// The widget on virtual time: its bound on the page's answers passes only when the test says so.
class MarkdownWebViewWidgetTest : public test::WidgetPageTest {
protected:
    void show(const std::string& html) { showWidget(html, AppearanceMode::automatic); }
    // Returns once the page has run a frame after everything sent to it, so its probes are answered.
    void settle() {
        ASSERT_TRUE(page->callAsync("await new Promise(function (r) { requestAnimationFrame(function () {"
                                    " setTimeout(r, 0); }); }); return 0;")
                        .ok);
    }
};

TEST_F(MarkdownWebViewWidgetTest, APageThatStopsAnsweringIsEndedAndTheNextDocumentShows) {
    show("<p>The first document.</p>");
    test::waitForDocumentText(*page, "The first document.");
    settle();
    // A page that answers is left alone however long it is shown.
    scheduler.advance(DocumentPage::answerBound * 3);
    showNext("<p>The second document.</p>");
    test::waitForDocumentText(*page, "The second document.");
    settle();

    // From now on the page runs one task that never ends, as a layout without end would.
    page->evaluate("setTimeout(function () { for (;;) {} }, 0); 0");
    showNext("<p>The third document, which the page never takes.</p>");
    scheduler.advance(DocumentPage::answerBound);
    test::waitForDocumentText(*page, "This document stopped responding");

    showNext("<p>The fourth document.</p>");
    test::waitForDocumentText(*page, "The fourth document.");
    EXPECT_FALSE(page->evaluateBool("document.body.textContent.indexOf('stopped responding') >= 0"));
}

}  // namespace
}  // namespace inkwarden
